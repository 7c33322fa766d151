#pragma once

#include "model/CyberEvent.hpp"
#include "model/RawItem.hpp"
#include "scoring/ItemRefs.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The user's watch terms: free text matched case-insensitively on word boundaries against the
// titles, summaries and facts of an incident's items. A match shows as a score line
// "Watchlist: <term>", which is also how a scored incident is known to be watched.
namespace korvane::Watchlist {

inline constexpr std::string_view linePrefix = "Watchlist: ";

// The terms (trimmed, as the user wrote them) that one of the items names, in list order, each
// once; blank terms never match.
std::vector<std::string> matchingTerms(const ItemRefs& items,
                                       const std::vector<std::string>& terms);
// Whether the incident's headline, summary or items name the term.
bool matches(const CyberEvent& event, std::string_view term);
// How many of the incidents name the term.
std::size_t countMatching(const std::vector<CyberEvent>& events, std::string_view term);

// The listed term that the user's text names, compared as matching compares (trimmed, any case),
// so a list never holds one term twice; null when there is none.
const std::string* findTerm(const std::vector<std::string>& terms, std::string_view text);

// The terms of the incident's watchlist lines, in line order.
std::vector<std::string> watchedTerms(const CyberEvent& event);
bool isWatched(const CyberEvent& event);

} // namespace korvane::Watchlist
