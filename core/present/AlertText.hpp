#pragma once

#include "model/CyberEvent.hpp"
#include "store/NotifyRules.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// What the user is told about incidents that need attention: notifications, the reminder, and the
// counts of undismissed Critical alerts in the menu and the quit question.
namespace korvane::AlertText {

// "1 critical alert", "3 critical alerts".
std::string criticalAlerts(std::size_t count);

// "Critical: " and the headline for a Critical announcement, else the severity's label, ": " and
// the headline.
std::string notificationTitle(const CyberEvent& event, bool critical);
// The why-line without the scoring's floors and caps, or the summary when that leaves nothing; for
// an upgrade first what went up since the user last saw it ("High → Critical: + CISA KEV listed"),
// and "Was snoozed; now Critical" when the rise woke it from a snooze.
std::string notificationBody(const CyberEvent& event);

// The one notification after quiet hours: "While you were away: 3 High, 5 Medium".
std::string awaySummary(const NotifyRules::HeldBack& held);

// One notification for a burst, given worst first: "5 new High incidents" ("Critical and High"
// when they differ) and "<the worst's headline> and 4 more".
std::string summaryTitle(const std::vector<CyberEvent>& events);
std::string summaryBody(const std::vector<CyberEvent>& events);

inline constexpr std::string_view reminderTitle = "KorvaneDock";
// "3 critical alerts still undismissed".
std::string reminderBody(std::size_t count);

// The status menu's first item: "Dismiss 2 critical alerts", or "No critical alerts".
std::string dismissCriticalItem(std::size_t count);

inline constexpr std::string_view quitQuestion = "Quit KorvaneDock?";
// "1 critical alert is still undismissed. Quitting stops monitoring." ("alerts are" for more).
std::string quitDetail(std::size_t count);

} // namespace korvane::AlertText
