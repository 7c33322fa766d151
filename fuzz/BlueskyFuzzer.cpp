// The Bluesky author feed reader over arbitrary bytes.
#include "ingestion/FetchErrors.hpp"
#include "ingestion/sources/BlueskySource.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const BlueskySource source{"fuzz", "Fuzz", "alice.example", Endpoints()};
    // Early enough that every dated entry is inside the source's window.
    const TimePoint now = utcTime(2000, 1, 1);
    try {
        for (const RawItem& item :
             source.parse(std::string_view(reinterpret_cast<const char*>(data), size), now)) {
            if (!item.id.starts_with("bsky:") || item.sourceID != source.id()) {
                std::abort();
            }
        }
    } catch (const HTTPError&) {
        // a document of another shape
    } catch (const Json::parse_error&) {
    } catch (const Json::out_of_range&) {
        // a number beyond double
    }
    return 0;
}
