#pragma once

#include "model/CyberEvent.hpp"
#include "model/RawItem.hpp"
#include "model/Settings.hpp"
#include "resources/EntityDB.hpp"
#include "resources/Rules.hpp"
#include "scoring/TermIndex.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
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
    // A list of terms of which any one may match: the unit every rule check asks about.
    using TermGroup = uint32_t;
    struct TypeTerms {
        TermGroup any = 0;
        std::vector<TermGroup> all; // empty: the type has no "all" condition
    };
    struct Matches;

    TermGroup compile(const std::vector<std::string>& terms);
    bool typeMatches(const Matches& matches, unsigned piece, const TypeTerms& type) const;
    bool isAdvisoryAgency(const Entity& entity) const;
    double sectorPoints(const Entity& entity, const std::string& primaryType,
                        bool reachApplies) const;

    Rules m_rules;
    EntityDB m_entities;

    // Every rule term and fixed word, compiled once: one pass over a text finds the terms that
    // occur, and only those get the word-boundary test.
    TermIndex m_terms;
    std::vector<std::vector<TermGroup>> m_groupsOfTerm;
    TermGroup m_groupCount = 0;
    std::vector<TypeTerms> m_typeTerms; // parallel to rules.eventTypes
    TermGroup m_millionsTerms = 0;
    std::vector<TermGroup> m_sensitiveTerms; // parallel to rules.scale.sensitiveData.types
    std::vector<TermGroup> m_reachTerms;     // parallel to rules.productReach
    TermGroup m_unauthRCETerms = 0;
    TermGroup m_noInteractionTerms = 0;
    TermGroup m_pocTerms = 0;
    TermGroup m_customerDataTerms = 0;
    TermGroup m_hedgeTerms = 0;
    TermGroup m_researchTerms = 0;
    std::vector<std::pair<TermGroup, std::string>> m_placeWords; // in table order, with codes
    std::unordered_set<std::string> m_agencyNames; // advisory agencies of the entity database
};

} // namespace korvane
