#pragma once

#include "runtime/Time.hpp"

#include <optional>
#include <string_view>

// Dates as remote sources write them. Safe to call from any thread.
namespace korvane::DateParsing {

// The instant a date text names: RFC 3339 first, then the mail and plain date forms in a fixed
// order (a form without a zone is read as UTC; a year below 100 is taken as 20yy). Absent when
// no form matches the whole text.
std::optional<TimePoint> parse(std::string_view text);

} // namespace korvane::DateParsing
