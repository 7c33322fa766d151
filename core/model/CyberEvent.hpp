#pragma once

#include "model/Enums.hpp"
#include "model/RawItem.hpp"
#include "model/ScoreBreakdown.hpp"
#include "runtime/Time.hpp"

#include <optional>
#include <string>
#include <vector>

namespace korvane {

// One incident: the clustered and scored result of one or more raw items.
struct CyberEvent {
    std::string id;
    std::string headline;
    std::string summary;
    std::string url;
    std::vector<RawItem> sources; // oldest publication first
    TimePoint firstSeen;
    TimePoint lastUpdated;
    TimePoint raisedAt;
    std::optional<std::string> country;
    Confirmation confirmation = Confirmation::unconfirmed;
    ScoreBreakdown breakdown;
    bool dismissed = false;
    std::optional<TimePoint> dismissedAt;
    std::optional<TimePoint> lastReminderAt;
    bool notified = false;
    // When the notify decision was last taken: the icon counts what the user learnt of lately.
    std::optional<TimePoint> notifiedAt;
    std::optional<Severity> notifiedSeverity;

    Severity severity() const { return breakdown.severity; }
    // Each distinct source name once, in plain ascending order.
    std::vector<std::string> sourceNames() const;

    bool operator==(const CyberEvent&) const = default;
};

} // namespace korvane
