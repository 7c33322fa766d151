/*
 * Turns a ScoreBreakdown into display lines and short strings, with every number formatted through
 * std::to_chars so the user's locale never changes how it reads. lines() walks the breakdown in a
 * fixed order: terms, multipliers, floors, caps, the total, and the thresholds only when Rules are
 * passed. Given Rules, floorLine matches a floor label by name and capLine reads the severity out
 * of a "(max …)" suffix, so each line can state the score it forces. When either cannot do so, the
 * line falls back to "Floor: " or "Cap: " plus the bare label.
 */
#include "present/ScoreDetails.hpp"

#include <algorithm>
#include <charconv>
#include <optional>

namespace korvane::ScoreDetails {

namespace {

// As printf's "%.Nf" in the C locale: no grouping, a dot, round to nearest.
std::string fixed(double value, int decimals) {
    // Room for the 309 integer digits of the largest double, plus a sign, a point and the few
    // decimals these callers ask for.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    // result.ptr marks the end of what to_chars wrote; it writes no terminating null, so the
    // string is built from the range.
    return std::string(buffer, result.ptr);
}

// "60", "59.9": a score with a decimal only where it has one.
std::string value(double score) {
    const std::string tenths = fixed(score, 1);
    // 60.0 gives "60.0" and so "60"; 59.94 gives "59.9" and stays as it is.
    return tenths.ends_with(".0") ? tenths.substr(0, tenths.size() - 2) : tenths;
}

// "Raised to 85: Exploited internet-facing product" for a floor the rules hold.
std::optional<std::string> floorLine(const std::string& label, const Rules& rules) {
    constexpr std::string_view critical = " → Critical";
    // A label ending " → Critical" is read as a floor to Critical whether or not rules.floors
    // lists it; its name is the label without that suffix.
    const bool toCritical = label.ends_with(critical);
    const std::string name = toCritical ? label.substr(0, label.size() - critical.size()) : label;
    const auto floor = std::find_if(rules.floors.begin(), rules.floors.end(),
                                    [&](const Rules::Floor& f) { return f.label == name; });
    // A plain label that names no floor of the rules gets no value, so lines() prints it as
    // "Floor: <label>".
    if (!toCritical && floor == rules.floors.end()) {
        return std::nullopt;
    }
    const Severity level = toCritical ? Severity::critical : floor->floor;
    // The value is the score rules.minScore gives for the floor's severity; with Critical starting
    // at 85 this reads "Raised to 85: Exploited internet-facing product".
    return "Raised to " + value(rules.minScore(level)) + ": " + name;
}

// "Capped at 59.9: Vendor advisory only" for a label that ends "(max Medium)".
std::optional<std::string> capLine(const std::string& label, const Rules& rules) {
    const std::size_t open = label.rfind(" (max ");
    if (open == std::string::npos || !label.ends_with(")")) {
        return std::nullopt;
    }
    // open + 6 skips " (max " and the extra 1 in 7 drops the closing bracket: "Vendor advisory
    // only (max Medium)" yields "Medium".
    const std::string severity = label.substr(open + 6, label.size() - open - 7);
    const auto& t = rules.thresholds;
    std::optional<double> next;
    if (severity == "Low") {
        next = t.medium;
    } else if (severity == "Medium") {
        next = t.high;
    } else if (severity == "High") {
        next = t.critical;
    }
    // "Critical" and any other word have no higher threshold to stay under, so such a cap falls
    // back to "Cap: <label>".
    if (!next) {
        return std::nullopt;
    }
    // A cap stays one tenth below the next severity's threshold: a Medium cap with High from 60
    // reads "Capped at 59.9".
    return "Capped at " + value(*next - 0.1) + ": " + label.substr(0, open);
}

} // namespace

std::string thresholds(const Rules::Thresholds& t) {
    return "Medium from " + value(t.medium) + " · High from " + value(t.high) +
           " · Critical from " + value(t.critical);
}

std::string points(double points) {
    const std::string digits = fixed(points, 0);
    // to_chars already writes the minus sign of a negative number; others get a '+', so 12 gives
    // "+12" and 0 gives "+0".
    return digits.starts_with('-') ? digits : '+' + digits;
}

std::string score(double value) {
    return fixed(value, 0);
}

std::string multipliers(const ScoreBreakdown& breakdown) {
    return "Confirmation ×" + fixed(breakdown.confirmationMultiplier, 2) + ", region ×" +
           fixed(breakdown.geoMultiplier, 2);
}

// With its decimal: a total capped at 59.9 must not read as the 60 where High starts.
std::string total(const ScoreBreakdown& breakdown) {
    return "Total " + value(breakdown.total);
}

std::vector<Line> lines(const ScoreBreakdown& breakdown, const Rules* rules) {
    using Kind = Line::Kind;
    std::vector<Line> result;
    // The 3 extra places are for the multipliers, the total and the thresholds lines.
    result.reserve(breakdown.lines.size() + breakdown.floors.size() + breakdown.caps.size() + 3);
    for (const ScoreLine& line : breakdown.lines) {
        result.push_back({Kind::term, line.label, points(line.points)});
    }
    result.push_back({Kind::multipliers, multipliers(breakdown), {}});
    for (const std::string& floor : breakdown.floors) {
        // Without rules, every floor and cap keeps its bare label behind "Floor: " or "Cap: ".
        const auto valued = rules ? floorLine(floor, *rules) : std::nullopt;
        result.push_back({Kind::floor, valued.value_or("Floor: " + floor), {}});
    }
    for (const std::string& cap : breakdown.caps) {
        const auto valued = rules ? capLine(cap, *rules) : std::nullopt;
        result.push_back({Kind::cap, valued.value_or("Cap: " + cap), {}});
    }
    result.push_back({Kind::total, total(breakdown), {}});
    // The thresholds line needs the rules, so it is left out without them.
    if (rules) {
        result.push_back({Kind::thresholds, thresholds(rules->thresholds), {}});
    }
    return result;
}

} // namespace korvane::ScoreDetails
