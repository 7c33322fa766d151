#include "present/AlertText.hpp"

#include "present/WhatChanged.hpp"

namespace korvane::AlertText {

std::string criticalAlerts(std::size_t count) {
    return std::to_string(count) + " critical alert" + (count == 1 ? "" : "s");
}

std::string notificationTitle(const CyberEvent& event, bool critical) {
    if (critical) {
        return "CRITICAL: " + event.headline;
    }
    return std::string(SeverityInfo::label(event.severity())) + ": " + event.headline;
}

std::string notificationBody(const CyberEvent& event) {
    std::string body;
    if (event.snoozedUntil) {
        body = WhatChanged::wokeFromSnooze(event.severity()) + "\n";
    }
    if (const auto change = WhatChanged::since(event); change && change->rose()) {
        body += WhatChanged::severities(*change);
        for (std::size_t i = 0; i < change->lines.size(); ++i) {
            body += (i == 0 ? ": " : ", ") + change->lines[i];
        }
        body += "\n";
    }
    return body + (event.breakdown.whyLine.empty() ? event.summary : event.breakdown.whyLine);
}

std::string awaySummary(const NotifyRules::HeldBack& held) {
    std::string counts;
    for (int number = 3; number >= 0; --number) {
        if (const std::size_t count = held.bySeverity[std::size_t(number)]; count > 0) {
            counts += (counts.empty() ? "" : ", ") + std::to_string(count) + " " +
                      std::string(SeverityInfo::label(*SeverityInfo::fromNumber(number)));
        }
    }
    return "While you were away: " + counts;
}

std::string reminderBody(std::size_t count) {
    return criticalAlerts(count) + " still undismissed";
}

std::string dismissCriticalItem(std::size_t count) {
    return count == 0 ? "No critical alerts" : "Dismiss " + criticalAlerts(count);
}

std::string quitDetail(std::size_t count) {
    return criticalAlerts(count) + (count == 1 ? " is" : " are") +
           " still undismissed. Quitting stops monitoring.";
}

} // namespace korvane::AlertText
