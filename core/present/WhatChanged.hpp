#pragma once

#include "model/CyberEvent.hpp"

#include <optional>
#include <string>
#include <vector>

// What went up in an incident's score since the user last saw it: for the notification of an
// upgrade and the expanded row.
namespace korvane::WhatChanged {

struct Change {
    Severity from = Severity::low;
    Severity to = Severity::low;
    // "+ CISA KEV listed", "+ confirmed by 2 more sources", "+ EPSS 94%", ...
    std::vector<std::string> lines;

    bool rose() const { return to > from; }
};

// Absent when the incident keeps no last-seen score or nothing went up since.
std::optional<Change> since(const CyberEvent& event);

// "High → Critical".
std::string severities(const Change& change);
// "Was snoozed; now Critical".
std::string wokeFromSnooze(Severity now);

} // namespace korvane::WhatChanged
