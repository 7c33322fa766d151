/*
 * Turns a scan's announcements into a notification plan. Up to burstLimit of them pass through
 * unchanged as single notifications. Any more are sorted worst first and collapse into one summary
 * that keeps only their incidents.
 */
#include "store/Notifications.hpp"

#include <algorithm>

namespace korvane::Notifications {

NotificationPlan plan(std::vector<Announcement> announcements) {
    NotificationPlan result;
    // Three or fewer keep their incoming order and their critical flags; the summary drops the
    // flags.
    if (announcements.size() <= burstLimit) {
        result.single = std::move(announcements);
        return result;
    }
    // The worst first; among equals, the newest.
    std::stable_sort(announcements.begin(), announcements.end(),
                     [](const Announcement& a, const Announcement& b) {
                         if (a.event.severity() != b.event.severity()) {
                             return a.event.severity() > b.event.severity();
                         }
                         if (a.event.breakdown.total != b.event.breakdown.total) {
                             return a.event.breakdown.total > b.event.breakdown.total;
                         }
                         // stable_sort keeps the incoming order among announcements that tie on
                         // severity, total and raisedAt.
                         return a.event.raisedAt > b.event.raisedAt;
                     });
    for (Announcement& announcement : announcements) {
        result.summary.push_back(std::move(announcement.event));
    }
    return result;
}

} // namespace korvane::Notifications
