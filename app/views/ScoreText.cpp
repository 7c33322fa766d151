/*
 * Formats score-breakdown numbers with std::to_chars, which ignores the locale, so the decimal
 * separator is always a dot and rounding is to nearest.
 */
#include "views/ScoreText.hpp"

#include <charconv>

namespace korvane::ScoreText {

namespace {

QString fixed(double value, int decimals) {
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    // std::to_chars writes no terminating null, so the length comes from result.ptr.
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

} // namespace

QString points(double points) {
    const QString digits = fixed(points, 0);
    // Non-negative values get a plus sign, so 12.4 gives "12" and then "+12".
    return digits.startsWith(u'-') ? digits : u'+' + digits;
}

QString multipliers(const ScoreBreakdown& breakdown) {
    return u"Confirmation ×" + fixed(breakdown.confirmationMultiplier, 2) + u", region ×" +
           fixed(breakdown.geoMultiplier, 2);
}

QString total(const ScoreBreakdown& breakdown) {
    return u"Total " + fixed(breakdown.total, 0);
}

} // namespace korvane::ScoreText
