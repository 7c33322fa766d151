/*
 * Checks the shape of a decimal literal by hand, then converts it with std::from_chars. The scan
 * walks the sign, integer digits, fraction and exponent in order, and any character left over
 * refuses the whole text.
 */
#include "text/Decimal.hpp"

#include <charconv>
#include <cmath>

namespace korvane::Decimal {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

size_t skipDigits(std::string_view text, size_t pos) {
    while (pos < text.size() && isDigit(text[pos])) {
        ++pos;
    }
    return pos;
}

} // namespace

std::optional<double> parse(std::string_view text) {
    size_t pos = 0;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        ++pos;
    }
    const size_t intStart = pos;
    pos = skipDigits(text, pos);
    size_t mantissaDigits = pos - intStart;
    if (pos < text.size() && text[pos] == '.') {
        const size_t fracStart = ++pos;
        pos = skipDigits(text, pos);
        mantissaDigits += pos - fracStart;
    }
    // A lone sign, a lone "." or "+." has no mantissa digit and is refused, while "5." and ".5"
    // each count one digit and pass.
    if (mantissaDigits == 0) {
        return std::nullopt;
    }
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
            ++pos;
        }
        const size_t expStart = pos;
        pos = skipDigits(text, pos);
        // An exponent marker needs digits of its own, so "1e" and "1e+" are refused.
        if (pos == expStart) {
            return std::nullopt;
        }
    }
    // Trailing text, such as a blank in "1.5 " or the "x" in "1.5x", refuses the value; from here
    // on the text holds at least one digit.
    if (pos != text.size()) {
        return std::nullopt;
    }
    // from_chars takes no leading '+'.
    const std::string_view number = text.front() == '+' ? text.substr(1) : text;
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // from_chars reports an out-of-range error for a value like "1e999", so such values are
    // refused.
    if (error != std::errc() || end != number.data() + number.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

} // namespace korvane::Decimal
