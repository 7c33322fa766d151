// The rule set decoder over arbitrary bytes.
#include "resources/Rules.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // DecodeError comes from Rules::fromJson refusing a well-formed document. The Json errors come
    // from parsing, and any other exception is a crash.
    try {
        const Rules rules = Rules::fromJson(Json::parse(bytes));
        // The results are discarded. Lookups with a negative, zero, middle and very large score
        // only have to return without crashing or throwing something unexpected.
        for (const double score : {-1.0, 0.0, 50.0, 1e9}) {
            rules.severity(score);
        }
        rules.minScore(Severity::critical);
    } catch (const DecodeError&) {
    } catch (const Json::parse_error&) {
    } catch (const Json::out_of_range&) {
        // a number beyond double
    }
    return 0;
}
