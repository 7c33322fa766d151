#pragma once

#include "runtime/Time.hpp"

#include <QString>

// Dates as the views show them (RelativeTime), in Qt's default locale and the local time zone.
namespace korvane::DateText {

// Short relative time ("5 min. ago").
QString relative(TimePoint date, TimePoint now);
// The same in whole words ("5 minutes ago"), for screen readers.
QString spoken(TimePoint date, TimePoint now);
// Relative while less than a day old (future dates included), else day and abbreviated month.
QString historyDate(TimePoint date, TimePoint now);

} // namespace korvane::DateText
