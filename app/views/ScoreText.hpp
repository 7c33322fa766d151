#pragma once

#include "model/ScoreBreakdown.hpp"

#include <QString>

// The lines of an incident's score details. Numbers use a dot and round to nearest whatever the
// user's locale, so a score reads the same everywhere.
namespace korvane::ScoreText {

// "+12", "-3", "+0".
QString points(double points);
// "Confirmation ×0.85, region ×1.40".
QString multipliers(const ScoreBreakdown& breakdown);
// "Total 72".
QString total(const ScoreBreakdown& breakdown);

} // namespace korvane::ScoreText
