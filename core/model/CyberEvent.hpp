#pragma once

#include "model/Enums.hpp"
#include "model/RawItem.hpp"
#include "model/ScoreBreakdown.hpp"
#include "runtime/Time.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// What the user last saw of an incident's score.
struct SeenScore {
    ScoreBreakdown breakdown;
    // Distinct source names.
    std::size_t sourceCount = 0;

    // The count a stored number gives; DecodeError unless it is a whole number from 0.
    static std::size_t countFrom(double stored);
    bool operator==(const SeenScore&) const = default;
};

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
    // Until when the user snoozed it.
    std::optional<TimePoint> snoozedUntil;
    // Its score when the user last saw it, kept only while that differs from the current one.
    std::optional<SeenScore> seenScore;
    // Quiet hours held its announcement back, for the summary when they end.
    bool heldBack = false;

    Severity severity() const { return breakdown.severity; }
    // Its score as it is now, in the form seenScore keeps.
    SeenScore currentScore() const { return {breakdown, sourceNames().size()}; }
    bool isSnoozed(TimePoint now) const { return snoozedUntil && now < *snoozedUntil; }
    // Each distinct source name once, in plain ascending order.
    std::vector<std::string> sourceNames() const;

    bool operator==(const CyberEvent&) const = default;
};

} // namespace korvane
