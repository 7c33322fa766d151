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
    return "Low";
}

int rawValue(Severity severity) {
    return static_cast<int>(severity);
}

std::optional<Severity> fromRaw(long long raw) {
    if (raw < 0 || raw > 3) {
        return std::nullopt;
    }
    return static_cast<Severity>(raw);
}

Severity fromScore(double score) {
    if (std::isnan(score)) {
        return Severity::low;
    }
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

std::string_view rawValue(SourceTier tier) {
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

std::optional<SourceTier> fromRaw(std::string_view raw) {
    for (auto tier :
         {SourceTier::official, SourceTier::press, SourceTier::social, SourceTier::extra}) {
        if (rawValue(tier) == raw) {
            return tier;
        }
    }
    return std::nullopt;
}

} // namespace SourceTierInfo

namespace ConfirmationInfo {

std::string_view rawValue(Confirmation confirmation) {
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

std::optional<Confirmation> fromRaw(std::string_view raw) {
    for (auto c : {Confirmation::confirmed, Confirmation::reported, Confirmation::claimed,
                   Confirmation::unconfirmed}) {
        if (rawValue(c) == raw) {
            return c;
        }
    }
    return std::nullopt;
}

std::string label(Confirmation confirmation) {
    std::string text(rawValue(confirmation));
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

} // namespace ConfirmationInfo

} // namespace korvane
