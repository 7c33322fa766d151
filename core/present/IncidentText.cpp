#include "present/IncidentText.hpp"

namespace korvane::IncidentText {

std::string sources(const std::vector<std::string>& names) {
    std::string text;
    for (size_t i = 0; i < names.size() && i < 2; ++i) {
        text += (i > 0 ? ", " : "") + names[i];
    }
    if (names.size() > 2) {
        text += " +" + std::to_string(names.size() - 2);
    }
    return text;
}

std::string whyRated(const CyberEvent& event) {
    if (event.breakdown.whyLine.empty()) {
        return {};
    }
    return "Why rated " + std::string(SeverityInfo::label(event.severity())) + ": " +
           event.breakdown.whyLine;
}

} // namespace korvane::IncidentText
