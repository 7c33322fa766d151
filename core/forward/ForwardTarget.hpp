#pragma once

#include "model/Enums.hpp"
#include "runtime/Time.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// What a target expects: an ntfy topic, a generic webhook (the incident's JSON), or a Slack- or
// Discord-style incoming webhook (their text form).
enum class ForwardKind { ntfy, webhook, slack, discord };

namespace ForwardKindInfo {
// "ntfy", "webhook", "slack", "discord": the stored and typed names.
std::string_view name(ForwardKind kind);
std::optional<ForwardKind> fromName(std::string_view name);
// "ntfy", "Webhook", "Slack", "Discord"
std::string_view label(ForwardKind kind);
} // namespace ForwardKindInfo

// One place incidents are forwarded to, with the lowest severity it receives and the outcome of
// the last delivery.
struct ForwardTarget {
    std::string url; // holds a secret (topic name, webhook token): shown only masked
    ForwardKind kind = ForwardKind::webhook;
    Severity minimum = Severity::high;
    std::optional<std::string> lastError; // present while the last delivery failed
    std::optional<TimePoint> lastErrorAt;
    std::optional<TimePoint> lastSentAt;

    bool operator==(const ForwardTarget&) const = default;
};

} // namespace korvane
