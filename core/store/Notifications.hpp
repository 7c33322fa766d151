#pragma once

#include "model/CyberEvent.hpp"

#include <cstddef>
#include <vector>

namespace korvane {

// One incident a scan's commit decided to announce.
struct Announcement {
    CyberEvent event;
    bool critical = false;
};

// How a scan's announcements reach the user: each on its own, or, in a burst, one summary of them
// all, worst first.
struct NotificationPlan {
    std::vector<Announcement> single;
    std::vector<CyberEvent> summary;
};

namespace Notifications {

// More than this many from one scan become one summary.
inline constexpr std::size_t burstLimit = 3;

NotificationPlan plan(std::vector<Announcement> announcements);

} // namespace Notifications

} // namespace korvane
