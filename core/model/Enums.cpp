/*
 * Converts the severity, source tier and confirmation enums to and from text and numbers. Each
 * switch has a fallback return for values outside the declared enumerators. Each fromName tries
 * every case and compares it against name(), so parsing always accepts exactly the strings that
 * name() writes.
 */
#include "model/Enums.hpp"

#include <cmath>

namespace korvane {

namespace SeverityInfo {

std::string_view label(Severity severity) {
    switch (severity) {
    case Severity::low:
        return "Low";
    case Severity::medium:
        return "Medium";
    case Severity::high:
        return "High";
    case Severity::critical:
        return "Critical";
    }
    // This is reached only by a value outside the four enumerators, such as one cast from an
    // out-of-range int.
    return "Low";
}

int number(Severity severity) {
    return static_cast<int>(severity);
}

std::optional<Severity> fromNumber(long long number) {
    // The range matches the declared values 0 to 3; for example, 4 or -1 gives none.
    if (number < 0 || number > 3) {
        return std::nullopt;
    }
    return static_cast<Severity>(number);
}

Severity fromScore(double score) {
    // NaN compares false with every threshold, so it is sent to low explicitly.
    if (std::isnan(score)) {
        return Severity::low;
    }
    // For example, 80 gives critical, 79.9 gives high, 35 gives medium and 34.99 gives low.
    if (score >= 80) {
        return Severity::critical;
    }
    if (score >= 60) {
        return Severity::high;
    }
    if (score >= 35) {
        return Severity::medium;
    }
    return Severity::low;
}

} // namespace SeverityInfo

namespace SourceTierInfo {

std::string_view name(SourceTier tier) {
    switch (tier) {
    case SourceTier::official:
        return "official";
    case SourceTier::press:
        return "press";
    case SourceTier::social:
        return "social";
    case SourceTier::extra:
        return "extra";
    }
    return "press";
}

std::optional<SourceTier> fromName(std::string_view name) {
    // The match is exact and case-sensitive, so "Press" gives none.
    for (auto tier :
         {SourceTier::official, SourceTier::press, SourceTier::social, SourceTier::extra}) {
        if (SourceTierInfo::name(tier) == name) {
            return tier;
        }
    }
    return std::nullopt;
}

} // namespace SourceTierInfo

namespace ConfirmationInfo {

std::string_view name(Confirmation confirmation) {
    switch (confirmation) {
    case Confirmation::confirmed:
        return "confirmed";
    case Confirmation::reported:
        return "reported";
    case Confirmation::claimed:
        return "claimed";
    case Confirmation::unconfirmed:
        return "unconfirmed";
    }
    return "unconfirmed";
}

std::optional<Confirmation> fromName(std::string_view name) {
    for (auto c : {Confirmation::confirmed, Confirmation::reported, Confirmation::claimed,
                   Confirmation::unconfirmed}) {
        if (ConfirmationInfo::name(c) == name) {
            return c;
        }
    }
    return std::nullopt;
}

std::string label(Confirmation confirmation) {
    std::string text(name(confirmation));
    // This relies on every name starting with a lower-case ASCII letter; for example, "claimed"
    // becomes "Claimed".
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

} // namespace ConfirmationInfo

} // namespace korvane
