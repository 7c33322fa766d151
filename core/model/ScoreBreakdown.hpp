#pragma once

#include "model/Enums.hpp"

#include <string>
#include <vector>

namespace korvane {

// One labelled line of an itemised score.
struct ScoreLine {
    std::string label;
    double points = 0;

    bool operator==(const ScoreLine&) const = default;
};

// The itemised score of one incident.
struct ScoreBreakdown {
    std::vector<ScoreLine> lines;
    double subtotal = 0;
    double confirmationMultiplier = 1.0;
    double geoMultiplier = 1.0;
    std::vector<std::string> floors;
    std::vector<std::string> caps;
    double total = 0;
    Severity severity = Severity::low;
    std::string whyLine;

    bool operator==(const ScoreBreakdown&) const = default;
};

} // namespace korvane
