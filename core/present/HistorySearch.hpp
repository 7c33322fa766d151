#pragma once

#include "model/CyberEvent.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The history search of the popover and the CLI: every word of the query must occur somewhere in
// an incident's text, in any letter case.
namespace korvane::HistorySearch {

// The lower-cased query split at spaces, empty pieces dropped.
std::vector<std::string> words(std::string_view query);
// Headline, summary, severity, confirmation, country name and source names, joined with single
// spaces and lower-cased.
std::string searchText(const CyberEvent& event);
// Whether the incident's text contains every one of the words (as `words` gives them).
bool matches(const CyberEvent& event, const std::vector<std::string>& words);
// The incidents that contain every word, in their order; all of them when the query has no words.
std::vector<CyberEvent> filter(const std::vector<CyberEvent>& history, std::string_view query);
// The same over shared incidents, as pointers into them: no incident is copied.
std::vector<const CyberEvent*> filter(const std::vector<std::shared_ptr<const CyberEvent>>& history,
                                      std::string_view query);
// What a search that found nothing shows: "No history yet." for an empty history, else
// "No matches.".
std::string_view nothingFound(bool historyEmpty);

} // namespace korvane::HistorySearch
