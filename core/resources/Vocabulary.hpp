#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// Event-type ids that scoring and clustering give a fixed role; a rule file must define each.
namespace EventTypeID {
// Set from item facts.
inline constexpr std::string_view zeroDayExploited = "zero_day_exploited";
inline constexpr std::string_view criticalVuln = "critical_vuln";
inline constexpr std::string_view highVuln = "high_vuln";
inline constexpr std::string_view claim = "claim";
inline constexpr std::string_view dataBreach = "data_breach";
// With data_breach, the types the breach table and the single-report cap read.
inline constexpr std::string_view dataExposure = "data_exposure";
// With the vulnerability family, the types for which product reach is scored.
inline constexpr std::string_view supplyChain = "supply_chain";
inline constexpr std::string_view aiIncident = "ai_incident";
// Read by criticalIf conditions.
inline constexpr std::string_view ransomware = "ransomware";
inline constexpr std::string_view cyberOutage = "cyber_outage";

inline constexpr std::array vulnerabilityFamily = {zeroDayExploited, criticalVuln, highVuln};
inline constexpr std::array reachTypes = {zeroDayExploited, criticalVuln, highVuln, supplyChain,
                                          aiIncident};
inline constexpr std::array withFixedRoles = {
    zeroDayExploited, criticalVuln, highVuln,   claim,      dataBreach,
    supplyChain,      aiIncident,   ransomware, cyberOutage};

bool inVulnerabilityFamily(std::string_view id);
bool hasReach(std::string_view id);
} // namespace EventTypeID

// Entity categories with a rule of their own.
namespace EntityCategory {
// A victim only when its own product is not the widely deployed one that is hurt.
inline constexpr std::string_view techVendor = "tech_vendor";
// A widely deployed product: never a victim, it keeps a vulnerability-database entry shown.
inline constexpr std::string_view product = "product";
} // namespace EntityCategory

// Word lists of item analysis and labels of scoring, read from the rule file's "vocabulary"; a
// rule file without one of them gets the built-in list.
struct Vocabulary {
    struct PlaceWords {
        std::string country;
        std::vector<std::string> words;

        bool operator==(const PlaceWords&) const = default;
    };

    std::vector<std::string> customerDataTerms;
    // Found in a lower-cased entity name, they mark an agency that reports incidents.
    std::vector<std::string> advisoryAgencies;
    // The first word found wins, row by row, then word by word.
    std::vector<PlaceWords> placeWords;
    // Wording that limits an exploited flaw: authentication, local access, a user opening a file,
    // disclosure or denial of service rather than takeover.
    std::vector<std::string> limitingTerms;
    // A place word followed by one of these words names the attacker, not the victim ("Russian
    // hackers"); an entry starting with "-" is an ending of the place word itself ("China-based").
    std::vector<std::string> attackerWords;
    // Title wording by which the victim or an authority confirms the incident.
    std::vector<std::string> confirmedTerms;
    // Words shown after a victim's name; a category not listed is shown as it is.
    std::map<std::string, std::string, std::less<>> categoryLabels;

    static const Vocabulary& builtIn();

    std::string categoryLabel(const std::string& category) const;
    bool isAdvisoryAgency(std::string_view lowerCaseName) const;
};

} // namespace korvane
