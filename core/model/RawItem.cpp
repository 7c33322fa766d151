/*
 * Keeps a raw item's meta strings and typed facts in step. Each setter formats a value once,
 * stores the text in meta and the number read back from that text in facts, while deriveFacts
 * rebuilds facts from meta for items loaded from a file. Source kind comes from substrings of the
 * source id and name. Equality compares only the stored fields, and keepNewest trims a list by
 * publication date without reordering what stays.
 */
#include "model/RawItem.hpp"

#include "text/Decimal.hpp"
#include "text/TextMatch.hpp"

#include <algorithm>
#include <charconv>
#include <numeric>
#include <tuple>

namespace korvane {

namespace {

// As "%.Nf" prints it, whatever the process's C locale (a desktop app may write a decimal comma).
std::string fixed(double value, int decimals) {
    char text[400]; // the longest finite double in fixed notation has 309 integer digits
    // to_chars with chars_format::fixed does not consult the C locale, so a decimal point is
    // written even where the locale would use a comma.
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return std::string(text, result.ptr);
}

std::optional<double> numberAt(const Meta& meta, std::string_view key) {
    const auto it = meta.find(key);
    return it == meta.end() ? std::nullopt : Decimal::parse(it->second);
}

bool flagAt(const Meta& meta, std::string_view key) {
    const auto it = meta.find(key);
    return it != meta.end() && it->second == "1";
}

} // namespace

SourceKind SourceKinds::of(std::string_view sourceID, std::string_view sourceName) {
    const std::string id = TextMatch::lower(sourceID);
    // The id is tested for "nvd" before the vendor words, so an id holding both names the
    // vulnerability database.
    if (id.find("nvd") != std::string::npos) {
        return SourceKind::vulnerabilityDatabase;
    }
    for (const std::string& text : {id, TextMatch::lower(sourceName)}) {
        if (text.find("psirt") != std::string::npos || text.find("msrc") != std::string::npos) {
            return SourceKind::vendorAdvisory;
        }
    }
    return SourceKind::other;
}

const std::string* RawItem::metaValue(std::string_view key) const {
    const auto it = meta.find(key);
    return it == meta.end() ? nullptr : &it->second;
}

bool RawItem::flag(std::string_view key) const {
    return flagAt(meta, key);
}

void RawItem::markKEV() {
    meta.insert_or_assign("kev", "1");
    facts.kev = true;
}

void RawItem::markOfficial() {
    meta.insert_or_assign("official", "1");
    facts.official = true;
}

void RawItem::markClaimed() {
    meta.insert_or_assign("claimed", "1");
    facts.claimed = true;
}

void RawItem::setCVSS(double score) {
    const std::string text = fixed(score, 1);
    // Parsing the rounded text, not keeping score, makes facts equal what deriveFacts reads back:
    // setCVSS(9.84) stores "9.8" in meta and 9.8 in facts.
    facts.cvss = Decimal::parse(text);
    meta.insert_or_assign("cvss", text);
}

void RawItem::setEPSS(double probability) {
    const std::string text = fixed(probability, 4);
    facts.epss = Decimal::parse(text);
    meta.insert_or_assign("epss", text);
}

void RawItem::setRecords(std::uint64_t count) {
    facts.records = static_cast<double>(count);
    meta.insert_or_assign("records", std::to_string(count));
}

void RawItem::setSSVC(const SSVC::Points& points, std::string_view timestamp) {
    facts.ssvc = points;
    meta.insert_or_assign("ssvc", SSVC::metaText(points));
    // An empty timestamp removes any earlier "ssvcTime" so it cannot outlive the points it
    // described.
    if (timestamp.empty()) {
        meta.erase("ssvcTime");
    } else {
        meta.insert_or_assign("ssvcTime", std::string(timestamp));
    }
}

void RawItem::markRansomwareCampaign() {
    meta.insert_or_assign("ransomwareCampaign", "1");
    facts.ransomwareCampaign = true;
}

void RawItem::deriveFacts() {
    // Every fact is assigned, so a key missing from meta resets its fact to false or empty.
    facts.kev = flagAt(meta, "kev");
    facts.official = flagAt(meta, "official");
    facts.claimed = flagAt(meta, "claimed");
    facts.cvss = numberAt(meta, "cvss");
    facts.epss = numberAt(meta, "epss");
    facts.records = numberAt(meta, "records");
    const auto ssvc = meta.find("ssvc");
    facts.ssvc = ssvc == meta.end() ? std::nullopt : SSVC::fromMetaText(ssvc->second);
    facts.ransomwareCampaign = flagAt(meta, "ransomwareCampaign");
    facts.source = SourceKinds::of(sourceID, sourceName);
}

bool RawItem::operator==(const RawItem& other) const {
    // facts is left out because it follows from meta and the source fields.
    const auto stored = [](const RawItem& item) {
        return std::tie(item.id, item.sourceID, item.sourceName, item.tier, item.title,
                        item.summary, item.url, item.published, item.meta);
    };
    return stored(*this) == stored(other);
}

void keepNewest(std::vector<RawItem>& items, std::size_t limit) {
    if (items.size() <= limit) {
        return;
    }
    // Example with limit 2 and dates t3, t1, t2: descending order gives indices 0, 2, 1, so items
    // 0 and 2 are kept, still in their first order; stable_sort puts the earlier of equal dates
    // first.
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return items[a].published > items[b].published;
    });
    std::vector<bool> kept(items.size(), false);
    for (std::size_t i = 0; i < limit; ++i) {
        kept[order[i]] = true;
    }
    std::size_t index = 0;
    // index counts predicate calls to match each element with its kept flag.
    std::erase_if(items, [&](const RawItem&) { return !kept[index++]; });
}

} // namespace korvane
