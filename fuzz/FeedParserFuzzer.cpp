// FeedParser over arbitrary bytes: the entries and the items made of them.
#include "fetch/FeedParser.hpp"
#include "text/TextClean.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const ParsedEntry& entry : FeedParser::parse(bytes)) {
        if (TextClean::prefix(entry.summary, 400) != entry.summary) {
            std::abort(); // summaries are cut to 400 characters
        }
    }
    const TimePoint now = utcTime(2026, 7, 23);
    for (const RawItem& item : FeedParser::rawItems(bytes, "fuzz", "Fuzz", SourceTier::press,
                                                    {"Ransomware", "CVE-"}, true, now)) {
        if (item.title.empty() || !item.id.starts_with("fuzz:")) {
            std::abort();
        }
    }
    return 0;
}
