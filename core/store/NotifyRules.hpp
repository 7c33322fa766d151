#pragma once

#include "model/CyberEvent.hpp"
#include "model/Settings.hpp"
#include "runtime/Time.hpp"

#include <array>
#include <chrono>
#include <cstddef>

// Which notify decisions reach the user, and the limits of snoozing.
namespace korvane::NotifyRules {

// A Critical incident is snoozed for no longer than this, so it cannot be forgotten.
inline constexpr auto longestCriticalSnooze = std::chrono::hours(8);

// When an incident snoozed at now for that long wakes.
TimePoint wakeTime(const CyberEvent& event, TimePoint now, std::chrono::seconds duration);

// Whether a notify decision due for the incident (new, or risen in severity) announces it:
// Critical, High when the user wants High, anything watched, and anything it wakes from a snooze.
bool announces(const CyberEvent& event, const Settings& settings, TimePoint now);
// Quiet hours hold back every announcement below Critical.
bool holdsBack(const CyberEvent& event, const Settings& settings, int localMinuteOfDay);

// How many announcements quiet hours held back, by severity (Severity's number as the index).
struct HeldBack {
    std::array<std::size_t, 4> bySeverity{};

    bool empty() const { return bySeverity == std::array<std::size_t, 4>{}; }
    bool operator==(const HeldBack&) const = default;
};

} // namespace korvane::NotifyRules
