/*
 * Turns the SSVC decisions carried by an incident's items into display rows and JSON. decisionsOf
 * collects, for each upper-cased valid CVE id, the first item with decision points and its
 * timestamp texts; rows derives decision, colour, wording and dated notes for each and orders them
 * by decision. toJson runs decisionsOf and rows again and joins them by CVE to add the raw point
 * words.
 */
#include "present/SSVCCard.hpp"

#include "text/TextMatch.hpp"

#include <algorithm>
#include <map>

namespace korvane::SSVCCard {

namespace {

// The decision points and raw timestamp texts of one CVE, taken from its first item with a
// decision; an empty string stands for absent metadata.
struct Found {
    SSVC::Points points;
    std::string timestamp;
    std::string kevDateAdded;
};

// ASCII only, whatever the locale: bytes outside a to z pass unchanged, so "cve-2024-1234" becomes
// "CVE-2024-1234".
std::string upperCased(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = char(c - 'a' + 'A');
        }
    }
    return text;
}

// Colours are 0xRRGGBB; track leaves the switch and gets grey.
std::uint32_t colourOf(SSVC::Decision decision) {
    switch (decision) {
    case SSVC::Decision::act:
        return 0xD93025; // red: act now
    case SSVC::Decision::attend:
        return 0xE8710A; // orange
    case SSVC::Decision::trackStar:
        return 0xC99A06; // amber
    case SSVC::Decision::track:
        break;
    }
    return 0x757575; // grey
}

std::string exploitationWords(SSVC::Exploitation value) {
    switch (value) {
    case SSVC::Exploitation::active:
        return "Exploited in the wild";
    case SSVC::Exploitation::poc:
        return "Proof of concept public";
    case SSVC::Exploitation::none:
        break;
    }
    return "No known exploitation";
}

// Always three phrases in a fixed order, exploitation, automation, impact; anything other than yes
// or total reads as the negative or partial form.
std::vector<std::string> pointWords(const SSVC::Points& points) {
    return {exploitationWords(points.exploitation),
            points.automatable == SSVC::Automatable::yes ? "Automatable" : "Not automatable",
            points.technicalImpact == SSVC::TechnicalImpact::total ? "Total technical impact"
                                                                   : "Partial technical impact"};
}

// CISA writes ISO 8601 ("2024-02-24T05:00:21.568850Z"); the day is what a reader needs. Other
// text is not shown: it could hold anything.
std::string dayOf(const std::string& timestamp) {
    // Only the shape of the first ten characters is checked, digits with dashes at positions 4 and
    // 7: "2024-02-24T05:00:21Z" gives "2024-02-24", "24/02/2024" gives "", and month or day ranges
    // are not checked.
    bool isoDay = timestamp.size() >= 10;
    for (std::size_t i = 0; isoDay && i < 10; ++i) {
        isoDay =
            (i == 4 || i == 7) ? timestamp[i] == '-' : timestamp[i] >= '0' && timestamp[i] <= '9';
    }
    return isoDay ? timestamp.substr(0, 10) : std::string();
}

// The first item of each CVE that carries a decision.
std::map<std::string, Found> decisionsOf(const CyberEvent& event) {
    std::map<std::string, Found> found;
    for (const RawItem& item : event.sources) {
        const std::string* cve = item.metaValue("cve");
        // Items without a cve value or without decision points add nothing.
        if (cve == nullptr || !item.facts.ssvc) {
            continue;
        }
        const std::string id = upperCased(*cve);
        // An id that is not a CVE id is dropped, and a later item for a CVE already found is
        // ignored, so the first one wins.
        if (!TextMatch::isCVEID(id) || found.contains(id)) {
            continue;
        }
        const std::string* time = item.metaValue("ssvcTime");
        const std::string* kev = item.metaValue("kevDateAdded");
        // Keyed by id, the map holds the CVEs in string order, which rows starts from.
        found.emplace(id, Found{*item.facts.ssvc, time ? *time : "", kev ? *kev : ""});
    }
    return found;
}

} // namespace

// The id is appended as given, without escaping.
std::string recordURL(const std::string& cve) {
    return "https://www.cve.org/CVERecord?id=" + cve;
}

std::vector<Row> rows(const CyberEvent& event) {
    std::vector<Row> rows;
    for (const auto& [cve, found] : decisionsOf(event)) {
        const SSVC::Decision decision = SSVC::decide(found.points);
        const std::string day = dayOf(found.timestamp);
        const std::string kevDay = dayOf(found.kevDateAdded);
        // An empty day leaves the note out instead of showing a dateless "Decided by CISA on".
        rows.push_back({cve, decision, std::string(SSVC::name(decision)), colourOf(decision),
                        pointWords(found.points), day.empty() ? "" : "Decided by CISA on " + day,
                        kevDay.empty() ? "" : "In CISA KEV since " + kevDay, recordURL(cve)});
    }
    // The map gave CVE order; a stable sort keeps it within a decision.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return a.decision > b.decision; });
    return rows;
}

Json toJson(const CyberEvent& event) {
    Json list = Json::array();
    const auto found = decisionsOf(event);
    for (const Row& row : rows(event)) {
        // Each row's CVE is a key of found, because rows ran decisionsOf on the same incident.
        const Found& source = found.at(row.cve);
        Json entry = {{"cve", row.cve},
                      {"decision", row.decisionName},
                      {"exploitation", SSVC::word(source.points.exploitation)},
                      {"automatable", SSVC::word(source.points.automatable)},
                      {"technicalImpact", SSVC::word(source.points.technicalImpact)},
                      {"timestamp", source.timestamp},
                      {"url", row.recordURL}};
        // kevDateAdded appears only when the item had one, while timestamp is always written,
        // perhaps empty, and as the whole raw text rather than only its day.
        if (!source.kevDateAdded.empty()) {
            entry["kevDateAdded"] = source.kevDateAdded;
        }
        list.push_back(std::move(entry));
    }
    return list;
}

} // namespace korvane::SSVCCard
