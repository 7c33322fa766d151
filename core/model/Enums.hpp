/*
 * Declares the severity, source tier and confirmation enums and the helpers that name, label and
 * number them. Severity also gets a three-way comparison on its numeric value.
 */
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// SeverityInfo::number and fromNumber depend on these explicit values 0 to 3.
enum class Severity { low = 0, medium = 1, high = 2, critical = 3 };

namespace SeverityInfo {
inline constexpr std::array<Severity, 4> allCases{Severity::low, Severity::medium, Severity::high,
                                                  Severity::critical};
std::string_view label(Severity severity);
int number(Severity severity);
std::optional<Severity> fromNumber(long long number);
// Fixed cut-offs (80/60/35); cluster scoring uses the rule set's thresholds instead.
Severity fromScore(double score);
} // namespace SeverityInfo

// This orders low < medium < high < critical by their numbers, so severities can be compared and
// sorted directly.
inline auto operator<=>(Severity a, Severity b) {
    return static_cast<int>(a) <=> static_cast<int>(b);
}

enum class SourceTier { official, press, social, extra };

namespace SourceTierInfo {
std::string_view name(SourceTier tier);
std::optional<SourceTier> fromName(std::string_view name);
} // namespace SourceTierInfo

enum class Confirmation { confirmed, reported, claimed, unconfirmed };

namespace ConfirmationInfo {
std::string_view name(Confirmation confirmation);
std::optional<Confirmation> fromName(std::string_view name);
std::string label(Confirmation confirmation);
} // namespace ConfirmationInfo

} // namespace korvane
