#include "present/ScoreDetails.hpp"

#include <charconv>

namespace korvane::ScoreDetails {

namespace {

// As printf's "%.Nf" in the C locale: no grouping, a dot, round to nearest.
std::string fixed(double value, int decimals) {
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

} // namespace

std::string points(double points) {
    const std::string digits = fixed(points, 0);
    return digits.starts_with('-') ? digits : '+' + digits;
}

std::string score(double value) {
    return fixed(value, 0);
}

std::string multipliers(const ScoreBreakdown& breakdown) {
    return "Confirmation ×" + fixed(breakdown.confirmationMultiplier, 2) + ", region ×" +
           fixed(breakdown.geoMultiplier, 2);
}

std::string total(const ScoreBreakdown& breakdown) {
    return "Total " + score(breakdown.total);
}

std::vector<Line> lines(const ScoreBreakdown& breakdown) {
    using Kind = Line::Kind;
    std::vector<Line> result;
    result.reserve(breakdown.lines.size() + breakdown.floors.size() + breakdown.caps.size() + 2);
    for (const ScoreLine& line : breakdown.lines) {
        result.push_back({Kind::term, line.label, points(line.points)});
    }
    result.push_back({Kind::multipliers, multipliers(breakdown), {}});
    for (const std::string& floor : breakdown.floors) {
        result.push_back({Kind::floor, "Floor: " + floor, {}});
    }
    for (const std::string& cap : breakdown.caps) {
        result.push_back({Kind::cap, "Cap: " + cap, {}});
    }
    result.push_back({Kind::total, total(breakdown), {}});
    return result;
}

} // namespace korvane::ScoreDetails
