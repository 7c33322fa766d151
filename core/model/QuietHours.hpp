#pragma once

#include "model/Settings.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// A local time of day written "HH:MM" (24-hour clock).
namespace TimeOfDay {
// Minutes since midnight, or absent unless the text is exactly two digits, ":" and two digits
// naming a real time.
std::optional<int> minutes(std::string_view text);
std::string text(int minutes);
} // namespace TimeOfDay

// The user's quiet hours: from start (included) to end (excluded), across midnight when end comes
// earlier in the day. Equal times make no quiet hours.
namespace QuietHours {
bool contains(const Settings& settings, int localMinuteOfDay);
// Whether a Critical alert may make a sound at that time.
bool soundAllowed(const Settings& settings, int localMinuteOfDay);
} // namespace QuietHours

} // namespace korvane
