#pragma once

#include <optional>
#include <string_view>

namespace korvane::Decimal {

// A plain decimal literal as a finite double: optional sign, digits with an optional fraction, and
// an optional exponent. Blanks, "inf", "nan", hex and digit grouping are refused, so a hostile
// value from a remote document cannot reach a score or a label.
std::optional<double> parse(std::string_view text);

} // namespace korvane::Decimal
