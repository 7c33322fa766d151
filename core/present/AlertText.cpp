#include "present/AlertText.hpp"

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
    return event.breakdown.whyLine.empty() ? event.summary : event.breakdown.whyLine;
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
