/*
 * Converts between "HH:MM" text and minutes since midnight, and decides from Settings whether a
 * minute of the day lies inside quiet hours; soundAllowed builds on contains.
 */
#include "model/QuietHours.hpp"

namespace korvane {

namespace TimeOfDay {

std::optional<int> minutes(std::string_view text) {
    const auto digit = [&](std::size_t i) { return text[i] >= '0' && text[i] <= '9'; };
    if (text.size() != 5 || text[2] != ':' || !digit(0) || !digit(1) || !digit(3) || !digit(4)) {
        return std::nullopt;
    }
    const int hour = (text[0] - '0') * 10 + (text[1] - '0');
    const int minute = (text[3] - '0') * 10 + (text[4] - '0');
    if (hour > 23 || minute > 59) {
        return std::nullopt;
    }
    return hour * 60 + minute;
}

std::string text(int minutes) {
    // The hour wraps past a day, so 1500 minutes prints "01:00".
    const int hour = minutes / 60 % 24;
    const int minute = minutes % 60;
    return {char('0' + hour / 10), char('0' + hour % 10), ':', char('0' + minute / 10),
            char('0' + minute % 10)};
}

} // namespace TimeOfDay

namespace QuietHours {

bool contains(const Settings& settings, int localMinuteOfDay) {
    const auto start = TimeOfDay::minutes(settings.quietHoursStart);
    const auto end = TimeOfDay::minutes(settings.quietHoursEnd);
    // Unreadable or equal times turn quiet hours off rather than on.
    if (!settings.quietHours || !start || !end || *start == *end) {
        return false;
    }
    if (*start < *end) {
        return localMinuteOfDay >= *start && localMinuteOfDay < *end;
    }
    // Start after end wraps midnight: for 22:00 to 07:00 (1320, 420), minute 1410 or 419 is quiet,
    // but 420 is not.
    return localMinuteOfDay >= *start || localMinuteOfDay < *end;
}

bool soundAllowed(const Settings& settings, int localMinuteOfDay) {
    return settings.soundInQuietHours || !contains(settings, localMinuteOfDay);
}

} // namespace QuietHours

} // namespace korvane
