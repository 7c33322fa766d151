/*
 * A case-insensitive word search over incidents: words lower-cases and splits the query,
 * searchText builds one lower-cased string per incident, and matches needs each word as a
 * substring of it. Both filter overloads split the query once, then test every incident in order,
 * so an empty query keeps them all.
 */
#include "present/HistorySearch.hpp"

#include "model/Region.hpp"
#include "text/TextMatch.hpp"

#include <algorithm>

namespace korvane::HistorySearch {

std::vector<std::string> words(std::string_view query) {
    const std::string lower = TextMatch::lower(query);
    std::vector<std::string> result;
    size_t start = 0;
    // Runs up to size() inclusive so the last word, with no space after it, is taken, a missing
    // space being clamped to size(). "a  b" gives "a", then an empty piece that is skipped, then
    // "b"; an empty query gives no words.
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
        // Words hold no spaces, so the separating space keeps a word from matching across the end
        // of one part and the start of the next.
        text += ' ';
        text += part;
    }
    for (const auto& name : event.sourceNames()) {
        text += ' ';
        text += name;
    }
    return TextMatch::lower(text);
}

bool matches(const CyberEvent& event, const std::vector<std::string>& words) {
    // No words match everything, and the incident's text is not even built.
    if (words.empty()) {
        return true;
    }
    const std::string text = searchText(event);
    return std::all_of(words.begin(), words.end(), [&](const std::string& word) {
        // A substring test, so "ran" matches "ransomware"; the words may occur in any order.
        return text.find(word) != std::string::npos;
    });
}

std::vector<CyberEvent> filter(const std::vector<CyberEvent>& history, std::string_view query) {
    const std::vector<std::string> wanted = words(query);
    std::vector<CyberEvent> found;
    std::copy_if(history.begin(), history.end(), std::back_inserter(found),
                 [&](const CyberEvent& event) { return matches(event, wanted); });
    return found;
}

std::vector<const CyberEvent*> filter(const std::vector<std::shared_ptr<const CyberEvent>>& history,
                                      std::string_view query) {
    const std::vector<std::string> wanted = words(query);
    std::vector<const CyberEvent*> found;
    for (const auto& event : history) {
        if (matches(*event, wanted)) {
            // These pointers stay valid only while the shared incidents are still owned by some
            // shared_ptr.
            found.push_back(event.get());
        }
    }
    return found;
}

std::string_view nothingFound(bool historyEmpty) {
    return historyEmpty ? "No history yet." : "No matches.";
}

} // namespace korvane::HistorySearch
