#pragma once

#include "model/ScoreBreakdown.hpp"
#include "resources/Rules.hpp"

#include <string>
#include <string_view>
#include <vector>

// An incident's score, itemised as the popover's "Score details" and the command line show it.
// Numbers use a dot and round to nearest whatever the user's locale, so a score reads the same
// everywhere.
namespace korvane::ScoreDetails {

inline constexpr std::string_view title = "Score details";

struct Line {
    enum class Kind { term, multipliers, floor, cap, total, thresholds };
    Kind kind;
    // The term's label, or the whole line for the other kinds.
    std::string text;
    // A term's points ("+12"); empty for the other kinds.
    std::string points;

    bool operator==(const Line&) const = default;
};

// One line per term, then the multipliers, each floor ("Floor: …"), each cap ("Cap: …") and the
// total. With the rules the incident was scored by, each floor and cap says its value ("Raised
// to 85: …", "Capped at 59.9: …") and a last line what each severity starts from.
std::vector<Line> lines(const ScoreBreakdown& breakdown, const Rules* rules = nullptr);

// "Medium from 35 · High from 60 · Critical from 85".
std::string thresholds(const Rules::Thresholds& thresholds);

// "+12", "-3", "+0".
std::string points(double points);
// "72": a score without decimals.
std::string score(double value);
// "Confirmation ×0.85, region ×1.40".
std::string multipliers(const ScoreBreakdown& breakdown);
// "Total 72", "Total 59.9".
std::string total(const ScoreBreakdown& breakdown);

} // namespace korvane::ScoreDetails
