/*
 * Builds the wording of notifications, the burst summary, the reminder, the status menu item and
 * the quit question from incidents and counts. Every function is stateless and independent of the
 * others, except that several reuse criticalAlerts for the count phrase. notificationBody stacks
 * up to three parts in order: the snooze wake line from WhatChanged, the severity rise with its
 * change lines, and plainWhy's filtered why-line.
 */
#include "present/AlertText.hpp"

#include "present/WhatChanged.hpp"

#include <algorithm>

namespace korvane::AlertText {

namespace {

// The why-line without the scoring's floors and caps, or the summary when that leaves nothing.
std::string plainWhy(const CyberEvent& event) {
    // The why-line is split on this separator into parts, and the kept parts are rejoined with it.
    constexpr std::string_view separator = " · ";
    const std::string& why = event.breakdown.whyLine;
    const auto& caps = event.breakdown.caps;
    std::string plain;
    // The bound includes why.size() so an empty why-line still yields one empty part, which is
    // skipped. After the last part, start moves past the end and the loop stops. A trailing
    // separator likewise produces an empty part that is dropped.
    for (std::size_t start = 0; start <= why.size();) {
        std::size_t end = why.find(separator, start);
        if (end == std::string::npos) {
            end = why.size();
        }
        const std::string part = why.substr(start, end - start);
        // A part is scoring text when it begins "floor: " or equals one of the breakdown's caps
        // exactly. For example, "KEV listed · floor: High · capped" with caps {"capped"} leaves
        // "KEV listed".
        const bool scoring =
            part.starts_with("floor: ") || std::find(caps.begin(), caps.end(), part) != caps.end();
        if (!part.empty() && !scoring) {
            plain += (plain.empty() ? "" : std::string(separator)) + part;
        }
        start = end + separator.size();
    }
    return plain.empty() ? event.summary : plain;
}

} // namespace

std::string criticalAlerts(std::size_t count) {
    return std::to_string(count) + " critical alert" + (count == 1 ? "" : "s");
}

std::string notificationTitle(const CyberEvent& event, bool critical) {
    const Severity severity = critical ? Severity::critical : event.severity();
    return std::string(SeverityInfo::label(severity)) + ": " + event.headline;
}

std::string notificationBody(const CyberEvent& event) {
    std::string body;
    // Any event still holding a snooze time gets the wake line first, followed by a newline.
    if (event.snoozedUntil) {
        body = WhatChanged::wokeFromSnooze(event.severity()) + "\n";
    }
    // The change block appears only when severity rose. The severities text comes first, then the
    // change lines, the first after ": " and the rest after ", ".
    if (const auto change = WhatChanged::since(event); change && change->rose()) {
        body += WhatChanged::severities(*change);
        for (std::size_t i = 0; i < change->lines.size(); ++i) {
            body += (i == 0 ? ": " : ", ") + change->lines[i];
        }
        body += "\n";
    }
    return body + plainWhy(event);
}

std::string awaySummary(const NotifyRules::HeldBack& held) {
    std::string counts;
    // Numbers run from 3 down to 0, so higher severity numbers are listed first, and zero counts
    // are skipped. If every count is zero the text ends right after the colon.
    for (int number = 3; number >= 0; --number) {
        if (const std::size_t count = held.bySeverity[std::size_t(number)]; count > 0) {
            counts += (counts.empty() ? "" : ", ") + std::to_string(count) + " " +
                      std::string(SeverityInfo::label(*SeverityInfo::fromNumber(number)));
        }
    }
    return "While you were away: " + counts;
}

std::string summaryTitle(const std::vector<CyberEvent>& events) {
    // Collects each distinct severity once. The reverse-iterator sort then orders them highest
    // first.
    std::vector<Severity> severities;
    for (const CyberEvent& event : events) {
        if (std::find(severities.begin(), severities.end(), event.severity()) == severities.end()) {
            severities.push_back(event.severity());
        }
    }
    std::sort(severities.rbegin(), severities.rend());
    std::string labels;
    // Joins the labels with ", " and puts " and " before the last one. Three severities give
    // "Critical, High and Medium".
    for (std::size_t i = 0; i < severities.size(); ++i) {
        labels += (i == 0                       ? ""
                   : i + 1 == severities.size() ? " and "
                                                : ", ") +
                  std::string(SeverityInfo::label(severities[i]));
    }
    return std::to_string(events.size()) + " new " + labels + " incident" +
           (events.size() == 1 ? "" : "s");
}

std::string summaryBody(const std::vector<CyberEvent>& events) {
    if (events.empty()) {
        return {};
    }
    // Only the first event's headline is shown, so callers pass the events worst first.
    const std::size_t more = events.size() - 1;
    return events.front().headline + (more == 0 ? "" : " and " + std::to_string(more) + " more");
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
