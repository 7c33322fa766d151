#pragma once

#include "model/Enums.hpp"

#include <optional>

namespace korvane {

// What the tray icon shows; derived by the store, never stored.
struct IconState {
    int count = 0;
    std::optional<Severity> severity;
    bool hasUndismissedCritical = false;
    // No source has answered for a while: what the icon shows may be out of date.
    bool stale = false;

    bool operator==(const IconState&) const = default;
};

} // namespace korvane
