/*
 * Maps each ForwardKind to its stored name and its display label through arrays indexed by the
 * enum's value, so the order of both arrays must follow the enum's declaration.
 */
#include "forward/ForwardTarget.hpp"

#include <array>
#include <cstddef>

namespace korvane::ForwardKindInfo {

namespace {

constexpr std::array<std::string_view, 4> names = {"ntfy", "webhook", "slack", "discord"};
constexpr std::array<std::string_view, 4> labels = {"ntfy", "Webhook", "Slack", "Discord"};

} // namespace

std::string_view name(ForwardKind kind) {
    return names[static_cast<std::size_t>(kind)];
}

// Only an exact, case-sensitive match counts; any other text, including empty text, gives no kind.
std::optional<ForwardKind> fromName(std::string_view name) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) {
            return static_cast<ForwardKind>(i);
        }
    }
    return std::nullopt;
}

std::string_view label(ForwardKind kind) {
    return labels[static_cast<std::size_t>(kind)];
}

} // namespace korvane::ForwardKindInfo
