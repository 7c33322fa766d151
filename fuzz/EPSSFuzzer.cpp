// The EPSS answer reader over arbitrary bytes.
#include "ingestion/sources/EPSSClient.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace korvane;

// Only the two Json exceptions below count as expected failures. Any other exception escapes the
// handler, and the fuzzer reports it as a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        for (const auto& [cve, probability] :
             EPSSClient::parse(std::string_view(reinterpret_cast<const char*>(data), size))) {
            // NaN fails both comparisons, so this negated form aborts on NaN as well as on any
            // value below 0 or above 1.
            if (!(probability >= 0 && probability <= 1)) {
                std::abort();
            }
        }
    } catch (const Json::parse_error&) {
    } catch (const Json::out_of_range&) {
        // a number beyond double
    }
    return 0;
}
