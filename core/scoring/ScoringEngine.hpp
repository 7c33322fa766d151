#pragma once

#include "model/RawItem.hpp"
#include "model/Settings.hpp"
#include "resources/EntityDB.hpp"
#include "resources/Rules.hpp"
#include "scoring/ClusterScorer.hpp"
#include "scoring/ItemAnalyzer.hpp"

#include <string>
#include <vector>

namespace korvane {

// The rule set and the entity database with the item analyser and the cluster scorer built on
// them. Immutable after construction, so any thread may use it.
class ScoringEngine {
public:
    ScoringEngine(Rules rules, EntityDB entities);
    // The analyser and the scorer refer to the members.
    ScoringEngine(const ScoringEngine&) = delete;
    ScoringEngine& operator=(const ScoringEngine&) = delete;

    const Rules& rules() const { return m_rules; }
    const EntityDB& entities() const { return m_entities; }

    ItemAnalysis analyze(const RawItem& item) const { return m_analyzer.analyze(item); }
    bool isNoiseTitle(std::string_view title) const { return m_analyzer.isNoiseTitle(title); }
    ItemAnalysis merge(const std::vector<const ItemAnalysis*>& analyses) const {
        return ItemAnalyzer::merge(analyses);
    }
    ScoredCluster score(const ItemRefs& items, const ItemAnalysis& analysis,
                        const Settings& settings) const {
        return m_scorer.score(items, analysis, settings);
    }
    ScoredCluster score(const std::vector<RawItem>& items, const ItemAnalysis& analysis,
                        const Settings& settings) const {
        return m_scorer.score(ItemRefs(items.begin(), items.end()), analysis, settings);
    }

    // "2.5M", "46k", "1.2B", "999".
    static std::string shortNumber(double value) { return ClusterScorer::shortNumber(value); }

private:
    Rules m_rules;
    EntityDB m_entities;
    ItemAnalyzer m_analyzer;
    ClusterScorer m_scorer;
};

} // namespace korvane
