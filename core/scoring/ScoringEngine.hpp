#pragma once

#include "model/CyberEvent.hpp"
#include "model/RawItem.hpp"
#include "model/Settings.hpp"
#include "scoring/EntityDB.hpp"
#include "scoring/Rules.hpp"
#include "scoring/TermIndex.hpp"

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
    using TermList = std::vector<TermIndex::TermId>;
    struct TypeTerms {
        TermList any;
        std::vector<TermList> all; // empty: the type has no "all" condition
    };
    struct Piece;

    TermList compile(const std::vector<std::string>& terms);
    bool found(const Piece& piece, TermIndex::TermId term) const;
    bool anyFound(const Piece& piece, const TermList& terms) const;
    bool typeMatches(const Piece& piece, const TypeTerms& type) const;
    bool isAdvisoryAgency(const Entity& entity) const;
    double sectorPoints(const Entity& entity, const std::string& primaryType,
                        bool reachApplies) const;

    Rules m_rules;
    EntityDB m_entities;

    // Every rule term and fixed word, compiled once so one pass over a text finds the candidates.
    TermIndex m_terms;
    std::vector<TypeTerms> m_typeTerms; // parallel to rules.eventTypes
    TermList m_millionsTerms;
    std::vector<TermList> m_sensitiveTerms; // parallel to rules.scale.sensitiveData.types
    std::vector<TermList> m_reachTerms;     // parallel to rules.productReach
    TermList m_unauthRCETerms;
    TermList m_noInteractionTerms;
    TermList m_pocTerms;
    TermList m_customerDataTerms;
    TermList m_hedgeTerms;
    TermList m_researchTerms;
    std::vector<std::pair<TermIndex::TermId, std::string>> m_placeWords; // word, country code
    std::unordered_set<std::string> m_agencyNames; // advisory agencies of the entity database
};

} // namespace korvane
