#pragma once

#include "model/CyberEvent.hpp"
#include "model/RawItem.hpp"
#include "model/Settings.hpp"
#include "resources/Rules.hpp"
#include "scoring/ItemAnalyzer.hpp"
#include "scoring/ItemRefs.hpp"

#include <optional>
#include <string>
#include <vector>

namespace korvane {

// One scored cluster, from which the pipeline builds an incident.
struct ScoredCluster {
    ScoreBreakdown breakdown;
    Confirmation confirmation = Confirmation::unconfirmed;
    std::optional<std::string> country;
    bool relevant = false;
};

// Scores a cluster's merged analysis into an itemised breakdown: point lines, multipliers, floors,
// caps, severity and why-line. Keeps a reference to the rule set, which must outlive it.
class ClusterScorer {
public:
    explicit ClusterScorer(const Rules& rules);

    ScoredCluster score(const ItemRefs& items, const ItemAnalysis& analysis,
                        const Settings& settings) const;

    // "2.5M", "46k", "1.2B", "999".
    static std::string shortNumber(double value);

private:
    struct Candidate;
    struct Sheet;

    std::vector<Candidate> candidatesOf(const ItemAnalysis& analysis) const;
    void addTypeLines(Sheet& sheet, const std::vector<Candidate>& candidates) const;
    void addVictimLine(Sheet& sheet) const;
    void addScaleLines(Sheet& sheet) const;
    void addReachLine(Sheet& sheet) const;
    void addExploitLines(Sheet& sheet) const;
    void addWatchLines(Sheet& sheet, const ItemRefs& items, const Settings& settings) const;
    void multiply(Sheet& sheet, const ItemRefs& items, const Settings& settings) const;
    void applyFloors(Sheet& sheet) const;
    static bool isBreach(const Sheet& sheet);
    static bool isConfirmed(const Sheet& sheet);
    void applyBreachScale(Sheet& sheet) const;
    void applyCaps(Sheet& sheet, const ItemRefs& items) const;
    void applySSVCFloor(Sheet& sheet) const;
    void cap(Sheet& sheet, Severity severity, const std::string& label) const;
    double sectorPoints(const Entity& entity, const Sheet& sheet) const;

    const Rules& m_rules;
};

} // namespace korvane
