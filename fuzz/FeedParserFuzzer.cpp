// FeedParser over arbitrary bytes: the entries, the items made of them and what the document says
// it lost.
#include "fetch/FeedParser.hpp"
#include "fetch/FetchErrors.hpp"
#include "text/TextClean.hpp"
#include "text/UTF8.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const ParsedFeed feed = FeedParser::read(bytes);
    for (const ParsedEntry& entry : feed.entries) {
        if (TextClean::prefix(entry.summary, 400) != entry.summary) {
            std::abort(); // summaries are cut to 400 characters
        }
        if (!UTF8::isValid(entry.title) || !UTF8::isValid(entry.summary)) {
            std::abort(); // shown text is always valid UTF-8
        }
    }
    if (const auto note = FeedParser::lossNote(feed, 0); note && !UTF8::isValid(*note)) {
        std::abort();
    }
    try {
        FeedParser::requireReadable(feed);
    } catch (const HTTPError&) {
        // a document that cannot be read says so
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
