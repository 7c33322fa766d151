#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

using TimePoint = std::chrono::system_clock::time_point;
using Seconds = std::chrono::duration<double>;

// Seconds since 1970 as a double, the unit the scoring and expiry rules are written in.
double secondsSinceEpoch(TimePoint t);
TimePoint fromSecondsSinceEpoch(double seconds);
// b - a in seconds.
double secondsBetween(TimePoint a, TimePoint b);
TimePoint floorToSecond(TimePoint t);
// The instant of a UTC time given in whole seconds, or absent when TimePoint cannot hold it: it
// counts nanoseconds in 64 bits, about the years 1678 to 2261, and dates from documents may lie
// anywhere from year 0 to 9999.
std::optional<TimePoint> instantOf(std::chrono::sys_seconds t);
// A proleptic Gregorian civil date and time in UTC; no validation beyond what the types hold.
TimePoint utcTime(int year, unsigned month, unsigned day, int hour = 0, int minute = 0,
                  int second = 0);

// Minutes since local midnight at t, in the time zone of the process (TZ).
int localMinuteOfDay(TimePoint t);

// The events file's date form: "2026-03-01T08:15:00Z", UTC, whole seconds.
namespace IsoDate {
inline constexpr std::size_t length = 20;
std::string format(TimePoint t);
// The same text written to out[0..length), for writers that print many dates.
void formatInto(TimePoint t, char* out);
// Strict: exactly YYYY-MM-DDTHH:MM:SSZ with a valid calendar date; anything else is absent.
std::optional<TimePoint> parse(std::string_view text);
} // namespace IsoDate

} // namespace korvane
