/*
 * Composes the short texts an incident row shows or speaks: a capped list of sources, the reason
 * for its severity, a screen-reader sentence from severity, confirmation, headline, time and
 * sources, and a pluralised count.
 */
#include "present/IncidentText.hpp"

#include <cctype>

namespace korvane::IncidentText {

std::string sources(const std::vector<std::string>& names) {
    std::string text;
    // At most two names are listed; four names A, B, C, D give "A, B +2".
    for (size_t i = 0; i < names.size() && i < 2; ++i) {
        text += (i > 0 ? ", " : "") + names[i];
    }
    if (names.size() > 2) {
        text += " +" + std::to_string(names.size() - 2);
    }
    return text;
}

std::string whyRated(const CyberEvent& event) {
    // An empty why-line gives an empty string, so the caller can leave the line out.
    if (event.breakdown.whyLine.empty()) {
        return {};
    }
    return "Why rated " + std::string(SeverityInfo::label(event.severity())) + ": " +
           event.breakdown.whyLine;
}

std::string spokenSummary(const CyberEvent& event, const std::string& when) {
    // The label is capitalised for the badge; mid-sentence it is a plain word.
    std::string confirmation = ConfirmationInfo::label(event.confirmation);
    if (!confirmation.empty()) {
        // Only the first byte is lowered; the cast keeps the argument to tolower non-negative.
        confirmation[0] = char(std::tolower(static_cast<unsigned char>(confirmation[0])));
    }
    std::string text = std::string(SeverityInfo::label(event.severity())) + ", " + confirmation;
    text += ": " + event.headline;
    if (!when.empty()) {
        text += ", " + when;
    }
    const std::vector<std::string> names = event.sourceNames();
    // Unlike sources, this names at most two: none adds nothing, one gives "from A", two "from A
    // and B", and more name the first and count the rest, so four give "from A and 3 more".
    if (names.size() == 1) {
        text += ", from " + names[0];
    } else if (names.size() == 2) {
        text += ", from " + names[0] + " and " + names[1];
    } else if (names.size() > 2) {
        text += ", from " + names[0] + " and " + std::to_string(names.size() - 1) + " more";
    }
    return text;
}

std::string currentIncidents(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " current incident" : " current incidents");
}

} // namespace korvane::IncidentText
