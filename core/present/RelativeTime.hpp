#pragma once

#include "runtime/Time.hpp"

#include <string>
#include <string_view>

// A date relative to now in short units ("5 min. ago", "in 2 hr."), in the user's language.
namespace korvane::RelativeTime {

// Uses the largest unit of which at least one whole unit has passed (seconds up to years), rounded
// toward zero. An empty localeId means the default locale (LANG / LC_ALL).
std::string format(TimePoint date, TimePoint now, std::string_view localeId = {});

} // namespace korvane::RelativeTime
