#include "present/HistorySearch.hpp"

#include "model/Region.hpp"
#include "text/TextMatch.hpp"

#include <algorithm>

namespace korvane::HistorySearch {

std::vector<std::string> words(std::string_view query) {
    const std::string lower = TextMatch::lower(query);
    std::vector<std::string> result;
    size_t start = 0;
    while (start <= lower.size()) {
        const size_t end = std::min(lower.find(' ', start), lower.size());
        if (end > start) {
            result.push_back(lower.substr(start, end - start));
        }
        start = end + 1;
    }
    return result;
}

std::string searchText(const CyberEvent& event) {
    std::string text = event.headline;
    for (const std::string& part :
         {event.summary, std::string(SeverityInfo::label(event.severity())),
          ConfirmationInfo::label(event.confirmation),
          event.country ? Region::name(*event.country) : std::string()}) {
        text += ' ';
        text += part;
    }
    for (const auto& name : event.sourceNames()) {
        text += ' ';
        text += name;
    }
    return TextMatch::lower(text);
}

std::vector<CyberEvent> filter(const std::vector<CyberEvent>& history, std::string_view query) {
    const std::vector<std::string> wanted = words(query);
    if (wanted.empty()) {
        return history;
    }
    std::vector<CyberEvent> matches;
    for (const auto& event : history) {
        const std::string text = searchText(event);
        if (std::all_of(wanted.begin(), wanted.end(), [&](const std::string& word) {
                return text.find(word) != std::string::npos;
            })) {
            matches.push_back(event);
        }
    }
    return matches;
}

std::string_view nothingFound(const std::vector<CyberEvent>& history) {
    return history.empty() ? "No history yet." : "No matches.";
}

} // namespace korvane::HistorySearch
