#pragma once

#include "runtime/Time.hpp"

#include <string>
#include <string_view>

// Dates as both front ends show them, in the user's language. localeID is a POSIX or ICU locale
// name ("de_DE.UTF-8", "en_GB"); an empty one means the C locale.
namespace korvane::RelativeTime {

// A date relative to now in short units ("5 min. ago", "in 2 hr."): the largest unit of which at
// least one whole unit has passed (seconds up to years), rounded toward zero.
std::string format(TimePoint date, TimePoint now, std::string_view localeID = {});
// The same in whole words ("5 minutes ago"), for screen readers.
std::string spoken(TimePoint date, TimePoint now, std::string_view localeID = {});

// The history's date: relative while less than a day old (future dates included), else day and
// abbreviated month ("3 Mar") in the local time zone.
std::string historyDate(TimePoint date, TimePoint now, std::string_view localeID = {});

// A time of day in the local time zone ("14:02"), with day and month before it ("3 Mar, 14:02")
// once it is a day old.
std::string clockTime(TimePoint date, TimePoint now, std::string_view localeID = {});

} // namespace korvane::RelativeTime
