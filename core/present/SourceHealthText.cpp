/*
 * Counts the failed sources of a scan to choose the footer's words. offline() and failedLine()
 * never both apply: failedLine stays absent when every source failed or when none did. offlineLine
 * then words the offline case from the last success.
 */
#include "present/SourceHealthText.hpp"

#include "present/RelativeTime.hpp"

#include <algorithm>

namespace korvane::SourceHealthText {

namespace {

std::size_t failures(const std::vector<SourceStatus>& statuses) {
    return static_cast<std::size_t>(std::count_if(
        statuses.begin(), statuses.end(), [](const SourceStatus& status) { return !status.ok; }));
}

} // namespace

bool offline(const std::vector<SourceStatus>& statuses) {
    // An empty list counts no failures and equals its size, so the emptiness check keeps a scan
    // without sources from reading as offline.
    return !statuses.empty() && failures(statuses) == statuses.size();
}

std::optional<std::string> failedLine(const std::vector<SourceStatus>& statuses) {
    const std::size_t failed = failures(statuses);
    if (failed == 0 || failed == statuses.size()) {
        return std::nullopt;
    }
    return std::to_string(failed) + " of " + std::to_string(statuses.size()) + " source" +
           (statuses.size() == 1 ? "" : "s") + " failed";
}

std::string offlineLine(std::optional<TimePoint> lastSuccess, TimePoint now,
                        std::string_view localeID) {
    // With no success on record there is no earlier state to show.
    if (!lastSuccess) {
        return "Offline — no source has answered yet";
    }
    return "Offline — showing what was known at " +
           RelativeTime::clockTime(*lastSuccess, now, localeID);
}

} // namespace korvane::SourceHealthText
