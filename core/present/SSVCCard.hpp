#pragma once

#include "model/CyberEvent.hpp"
#include "model/JsonRead.hpp"
#include "model/SSVC.hpp"

#include <cstdint>
#include <string>
#include <vector>

// What the SSVC card of an incident shows: CISA's decision on each of its CVEs.
namespace korvane::SSVCCard {

struct Row {
    std::string cve;
    SSVC::Decision decision = SSVC::Decision::track;
    std::string decisionName; // "Act"
    // 0xRRGGBB of the decision's pill.
    std::uint32_t colour = 0;
    // The three decision points in words: "Exploited in the wild", "Automatable",
    // "Total technical impact".
    std::vector<std::string> points;
    // "Decided by CISA on 2024-02-24", or empty without a timestamp that starts with a date.
    std::string decided;
    // "In CISA KEV since 2024-02-22", or empty.
    std::string kev;
    // The public page of the CVE record.
    std::string recordURL;

    bool operator==(const Row&) const = default;
};

// One row per CVE of the incident's items that carries a decision (the most urgent decision
// first, then by CVE id); empty when none does.
std::vector<Row> rows(const CyberEvent& event);

// The rows as the CLI's JSON prints them: cve, decision, exploitation, automatable,
// technicalImpact (CISA's words), timestamp, kevDateAdded when known, url.
Json toJson(const CyberEvent& event);

// "https://www.cve.org/CVERecord?id=<CVE-ID>".
std::string recordURL(const std::string& cve);

} // namespace korvane::SSVCCard
