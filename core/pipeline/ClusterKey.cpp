/*
 * Turns an analysed item into the key that groups it into an incident, and finds the vendor's
 * display name. clusterKey tries, in order, a vulnerability family by vendor, then the first CVE,
 * then the heaviest title entity, then a named victim. vendorKey and vendorName follow the same
 * order of sources: meta "vendor", then the first tech-vendor entity, then the first product id.
 * The key and the shown name therefore come from the same source. Words come from
 * TextMatch::tokenize in lower case.
 */
#include "pipeline/ClusterKey.hpp"

#include "text/TextMatch.hpp"

#include <algorithm>

namespace korvane::ClusterKey {

namespace {

// Gives the first token's lower-case form; a vendor with no tokens gives absent, so the caller
// moves on to the next source.
std::optional<std::string> firstWord(std::string_view text) {
    const auto tokens = TextMatch::tokenize(text);
    if (tokens.empty()) {
        return std::nullopt;
    }
    return tokens.front().lower;
}

// The words of a text, lower-cased and joined by single blanks ("" when it has none).
std::string plainWords(std::string_view text) {
    std::string words;
    for (const auto& token : TextMatch::tokenize(text)) {
        words += (words.empty() ? "" : " ") + token.lower;
    }
    return words;
}

} // namespace

std::optional<std::string> vendorKey(const ItemAnalysis& a, const RawItem& item) {
    if (const std::string* vendor = item.metaValue("vendor")) {
        if (auto word = firstWord(*vendor)) {
            return word;
        }
    }
    // Only the first tech-vendor entity is tried; if it has no words, break skips any later one
    // and goes straight to the product ids.
    for (const auto& entity : a.titleEntities) {
        if (entity.category == EntityCategory::techVendor) {
            if (auto word = firstWord(entity.name)) {
                return word;
            }
            break;
        }
    }
    if (!a.productIDs.empty()) {
        // Returned as it is, without going through firstWord.
        return *a.productIDs.begin();
    }
    return std::nullopt;
}

std::string vendorName(const ItemAnalysis& merged, const ItemRefs& items, const Rules& rules) {
    for (const RawItem& item : items) {
        if (const std::string* vendor = item.metaValue("vendor")) {
            // Trims only blanks and tabs; a vendor that is all blank passes on to the next item,
            // e.g. "  Palo Alto Networks\t" gives "Palo Alto Networks".
            if (const size_t begin = vendor->find_first_not_of(" \t"); begin != std::string::npos) {
                return vendor->substr(begin, vendor->find_last_not_of(" \t") - begin + 1);
            }
        }
    }
    for (const auto& entity : merged.titleEntities) {
        if (entity.category == EntityCategory::techVendor) {
            return entity.name;
        }
    }
    if (merged.productIDs.empty()) {
        return {};
    }
    for (const auto& reach : rules.productReach) {
        if (reach.id == *merged.productIDs.begin()) {
            // Cuts at the first " (", so a label "X Server (on-premises)" gives "X Server"; with
            // no " (", npos keeps the whole label. An id missing from productReach gives "".
            const size_t note = reach.label.find(" (");
            return reach.label.substr(0, note);
        }
    }
    return {};
}

std::optional<std::string> clusterKey(const ItemAnalysis& a, const RawItem& item,
                                      const Rules& rules) {
    const bool zeroDay = a.titleTypes.count(std::string(EventTypeID::zeroDayExploited)) > 0;
    const bool family =
        std::any_of(a.titleTypes.begin(), a.titleTypes.end(),
                    [](const std::string& id) { return EventTypeID::inVulnerabilityFamily(id); });
    // A family key needs a family type plus a CVE, KEV or zero-day, and also a vendor key; without
    // one, the item falls through to its CVE key.
    if (family && (!a.cves.empty() || a.kev || zeroDay)) {
        if (const auto vendor = vendorKey(a, item)) {
            // For example, vendor "palo" with KEV gives "vulns:palo:exploited"; with CVEs only, it
            // gives "vulns:palo:vuln".
            return "vulns:" + *vendor + ":" + (a.kev || zeroDay ? "exploited" : "vuln");
        }
    }
    if (!a.cves.empty()) {
        return "cve:" + *a.cves.begin();
    }
    if (!a.titleEntities.empty()) {
        const Entity* chosen = &a.titleEntities.front();
        double weight = rules.sectorWeight(chosen->category);
        for (const auto& entity : a.titleEntities) {
            // Strict > keeps the earliest entity on a tie in sector weight.
            if (const double w = rules.sectorWeight(entity.category); w > weight) {
                chosen = &entity;
                weight = w;
            }
        }
        const std::string name = TextMatch::lower(chosen->name);
        if (chosen->category != EntityCategory::techVendor) {
            return "ent:" + name;
        }
        // Adds the first title type, or "x" when there is none, so events about one tech vendor
        // with different types get different keys.
        return "ent:" + name + ":" + (a.titleTypes.empty() ? "x" : *a.titleTypes.begin());
    }
    // Breach notices and ransomware claims share their title wording ("Ransomware group G claims
    // attack on V", "T data breach: N accounts exposed"), so title similarity would join the
    // claims against different victims; their named victim keeps them apart.
    if (const std::string* victim = item.metaValue("victim")) {
        // A victim with no words gives no key.
        if (std::string words = plainWords(*victim); !words.empty()) {
            return "victim:" + words;
        }
    }
    // Absent: the pipeline groups such items by title similarity.
    return std::nullopt;
}

} // namespace korvane::ClusterKey
