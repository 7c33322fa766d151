/*
 * Decides whether a due notify decision announces an incident, whether quiet hours hold it back,
 * and when a snooze ends. Critical incidents are never held back, and their snoozes are capped.
 */
#include "store/NotifyRules.hpp"

#include "model/QuietHours.hpp"
#include "scoring/Watchlist.hpp"

#include <algorithm>

namespace korvane::NotifyRules {

TimePoint wakeTime(const CyberEvent& event, TimePoint now, std::chrono::seconds duration) {
    if (event.severity() == Severity::critical) {
        // A 24-hour snooze of a Critical incident wakes 8 hours after now; a 2-hour one keeps its
        // 2 hours.
        duration = std::min<std::chrono::seconds>(duration, longestCriticalSnooze);
    }
    return now + duration;
}

bool announces(const CyberEvent& event, const Settings& settings, TimePoint now) {
    const Severity severity = event.severity();
    // Watched incidents announce even below High or with notifyHigh off.
    return severity == Severity::critical || (severity == Severity::high && settings.notifyHigh) ||
           Watchlist::isWatched(event) || event.isSnoozed(now);
}

bool holdsBack(const CyberEvent& event, const Settings& settings, int localMinuteOfDay) {
    return event.severity() != Severity::critical &&
           QuietHours::contains(settings, localMinuteOfDay);
}

} // namespace korvane::NotifyRules
