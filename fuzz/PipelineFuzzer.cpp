// Item analysis, keys, title grouping and scoring over arbitrary text, with the shipped rules and
// databases. The input splits at the unit separator (0x1F) into the titles and summaries of up to
// eight items, taking turns; the first byte of each title picks the item's source.
#include "model/RawItem.hpp"
#include "model/Settings.hpp"
#include "pipeline/Pipeline.hpp"
#include "resources/CoreResources.hpp"
#include "store/Composition.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

// One made-up source that an item can come from. When kev is set, the item gets meta "kev" = "1"
// before its facts are derived.
struct Source {
    const char* id;
    const char* name;
    SourceTier tier;
    bool kev;
};

// The list holds seven sources across the official, press, social and extra tiers. A title's first
// byte modulo seven picks one: 'A' (65) gives 65 % 7 = 2, the hibp entry. An empty title picks
// entry 0.
constexpr Source sources[] = {
    {"cisa-kev", "CISA KEV", SourceTier::official, true},
    {"nvd", "NVD", SourceTier::official, false},
    {"hibp", "Have I Been Pwned", SourceTier::official, false},
    {"ransomware-live", "ransomware.live", SourceTier::press, false},
    {"rss:news", "Security News", SourceTier::press, false},
    {"bluesky:analyst", "Analyst", SourceTier::social, false},
    {"extra:https://example.com/feed", "example.com", SourceTier::extra, false},
};

// This caps the number of items. fields() stops after 2 * maxItems = 16 fields.
constexpr std::size_t maxItems = 8;

// The text is split at each 0x1F into at most 16 fields, read as title, summary, title, summary.
// For example, "a\x1fb\x1fc" gives three fields, which become two items: (a, b) and (c, no
// summary). Anything after the 16th separator is dropped. Empty input still gives one empty field,
// so it makes one item with an empty title.
std::vector<std::string_view> fields(std::string_view text) {
    std::vector<std::string_view> parts;
    while (parts.size() < 2 * maxItems) {
        const std::size_t end = text.find('\x1f');
        parts.push_back(text.substr(0, end));
        // With no separator left, substr takes the rest of the text as the last field.
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    return parts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The pipeline and its shipped rules and databases are built once, on the first input. Every
    // later run reuses them.
    static const std::shared_ptr<const Pipeline> pipeline =
        Composition::pipeline(CoreResources::requireBundle(std::nullopt));
    // A fixed clock keeps item ages, and so scores, the same for the same input.
    const TimePoint now = TimePoint(std::chrono::sys_days(std::chrono::year(2026) / 3 / 1));

    const std::vector<std::string_view> parts =
        fields(std::string_view(reinterpret_cast<const char*>(data), size));
    std::vector<RawItem> items;
    for (std::size_t i = 0; i < parts.size(); i += 2) {
        const std::string_view title = parts[i];
        const Source& source = sources[(title.empty() ? 0 : static_cast<unsigned char>(title[0])) %
                                       std::size(sources)];
        RawItem item;
        // i is even and different for each item, so ids like "nvd:2" never collide.
        item.id = std::string(source.id) + ":" + std::to_string(i);
        item.sourceID = source.id;
        item.sourceName = source.name;
        item.tier = source.tier;
        item.title = title;
        item.summary = i + 1 < parts.size() ? parts[i + 1] : std::string_view();
        item.url = "https://example.com/" + std::to_string(i);
        // Each item is one hour older than the one before: i = 0 is one hour old, and i = 14 is
        // fifteen hours old.
        item.published = now - std::chrono::hours(i + 1);
        if (source.kev) {
            item.meta["kev"] = "1";
        }
        item.deriveFacts();
        items.push_back(std::move(item));
    }

    const Pipeline::Result result = pipeline->process(items, {}, Settings(), now, false);
    // Every item lands in at most one incident, and no incident is empty.
    std::size_t held = 0;
    for (const CyberEvent& event : result.events) {
        if (event.sources.empty()) {
            std::abort();
        }
        held += event.sources.size();
    }
    // The sources of all incidents together can't outnumber the items. If they did, some item
    // would have been counted in more than one place.
    if (held > items.size()) {
        std::abort();
    }
    return 0;
}
