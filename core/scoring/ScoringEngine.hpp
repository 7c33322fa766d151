#pragma once

#include "model/CyberEvent.hpp"
#include "model/RawItem.hpp"
#include "model/Settings.hpp"
#include "scoring/EntityDB.hpp"
#include "scoring/Rules.hpp"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane {

// Every fact about one item (or, merged, one cluster) that scoring needs.
struct ItemAnalysis {
    std::set<std::string> titleTypes;
    std::set<std::string> summaryTypes;
    std::vector<Entity> titleEntities;
    std::vector<Entity> summaryEntities;
    std::optional<std::string> country;
    double records = 0;
    bool millions = false;
    double devices = 0;
    std::set<std::string> sensitive;
    std::set<std::string> productIDs;
    bool kev = false;
    bool unauthRCE = false;
    bool noInteraction = false;
    bool poc = false;
    double epss = 0;
    double cvss = 0;
    bool customerData = false;
    bool hedged = false;
    bool research = false;
    std::set<std::string> cves; // upper case

    bool operator==(const ItemAnalysis&) const = default;
};

// One scored cluster, from which the pipeline builds an incident.
struct ScoredCluster {
    ScoreBreakdown breakdown;
    Confirmation confirmation = Confirmation::unconfirmed;
    std::optional<std::string> country;
    bool relevant = false;
};

// Analyses items and scores clusters with the rule set and the entity database. Immutable after
// construction, so any thread may use it.
class ScoringEngine {
public:
    ScoringEngine(Rules rules, EntityDB entities);

    const Rules& rules() const { return m_rules; }
    const EntityDB& entities() const { return m_entities; }

    ItemAnalysis analyze(const RawItem& item) const;
    ItemAnalysis merge(const std::vector<ItemAnalysis>& analyses) const;
    ScoredCluster score(const std::vector<RawItem>& items, const ItemAnalysis& analysis,
                        const Settings& settings) const;

    // "2.5M", "46k", "1.2B", "999".
    static std::string shortNumber(double value);

private:
    Rules m_rules;
    EntityDB m_entities;
};

} // namespace korvane
