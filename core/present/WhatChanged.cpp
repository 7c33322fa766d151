/*
 * Compares an incident with the last-seen snapshot stored on the event and lists what went up.
 * since() starts a Change at the severity seen then and the current one, then adds "+ " lines for
 * new or larger score terms, new floors and extra sources. It returns nothing when severity did
 * not rise and no line was added.
 */
#include "present/WhatChanged.hpp"

#include <algorithm>

namespace korvane::WhatChanged {

namespace {

// Score lines that are new or earn more points than they did.
void addGrownLines(std::vector<std::string>& lines, const ScoreBreakdown& seen,
                   const ScoreBreakdown& now) {
    for (const auto& line : now.lines) {
        const auto before =
            std::find_if(seen.lines.begin(), seen.lines.end(),
                         [&](const ScoreLine& old) { return old.label == line.label; });
        // Terms are matched by label; a term that kept or lost points adds nothing, and a term
        // that vanished is not reported.
        if (before == seen.lines.end() || line.points > before->points) {
            lines.push_back("+ " + line.label);
        }
    }
    for (const auto& floor : now.floors) {
        // Floors are compared as whole strings, so a reworded floor counts as new.
        if (std::find(seen.floors.begin(), seen.floors.end(), floor) == seen.floors.end()) {
            lines.push_back("+ " + floor);
        }
    }
}

} // namespace

std::optional<Change> since(const CyberEvent& event) {
    if (!event.seenScore) {
        return std::nullopt;
    }
    const SeenScore& seen = *event.seenScore;
    Change change{seen.breakdown.severity, event.severity(), {}};
    addGrownLines(change.lines, seen.breakdown, event.breakdown);
    const std::size_t sources = event.sourceNames().size();
    // Fewer or equal sources add nothing, so the subtraction below only runs on a larger count:
    // seen 2 and now 5 gives "+ confirmed by 3 more sources" for a confirmed incident.
    if (sources > seen.sourceCount) {
        const std::size_t more = sources - seen.sourceCount;
        change.lines.push_back(
            std::string(event.confirmation == Confirmation::confirmed ? "+ confirmed"
                                                                      : "+ reported") +
            " by " + std::to_string(more) + " more source" + (more == 1 ? "" : "s"));
    }
    // A drop in severity with grown lines still yields a Change, one whose rose() is false.
    if (!change.rose() && change.lines.empty()) {
        return std::nullopt;
    }
    return change;
}

std::string severities(const Change& change) {
    return std::string(SeverityInfo::label(change.from)) + " → " +
           std::string(SeverityInfo::label(change.to));
}

std::string wokeFromSnooze(Severity now) {
    return "Was snoozed; now " + std::string(SeverityInfo::label(now));
}

} // namespace korvane::WhatChanged
