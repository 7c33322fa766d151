#pragma once

#include "runtime/Time.hpp"

#include <optional>
#include <string>

namespace korvane {

// The health of one source after the latest scan.
struct SourceStatus {
    std::string id;
    std::string name;
    bool ok = false;
    std::optional<std::string> lastError;
    std::optional<TimePoint> lastFetched;
    long long itemCount = 0;
    // For a healthy source, why it gave fewer items than its answer held, or kept fewer than
    // it gave (a bound left items out).
    std::optional<std::string> note = std::nullopt;
    // The name the source gave itself in this scan (a feed's title).
    std::optional<std::string> title = std::nullopt;

    bool operator==(const SourceStatus&) const = default;
};

} // namespace korvane
