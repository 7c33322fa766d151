/*
 * Matches watch terms against the lower-cased texts of items and incidents, and reads watched
 * terms back out of score lines. addTexts gathers an item's title, summary and naming facts. named
 * trims and lower-cases a term, then looks for it as a whole word in any one of those texts.
 */
#include "scoring/Watchlist.hpp"

#include "text/TextClean.hpp"
#include "text/TextMatch.hpp"

#include <algorithm>
#include <array>

namespace korvane::Watchlist {

namespace {

// The facts that name things; flags and numbers are left out.
constexpr std::array<std::string_view, 5> namingFacts{"cve", "victim", "vendor", "product",
                                                      "group"};

// The lower-cased texts of one item that a term may name.
void addTexts(std::vector<std::string>& texts, const RawItem& item) {
    // Each text stays a separate string, so a term can never be found across the end of one and
    // the start of the next.
    texts.push_back(TextMatch::lower(item.title));
    texts.push_back(TextMatch::lower(item.summary));
    for (const std::string_view key : namingFacts) {
        // A fact the item lacks adds no text.
        if (const std::string* value = item.metaValue(key)) {
            texts.push_back(TextMatch::lower(*value));
        }
    }
}

bool named(const std::vector<std::string>& texts, std::string_view term) {
    const std::string wanted = TextMatch::lower(TextClean::trimmed(term));
    // A term that trims to nothing is named nowhere, whatever the texts hold.
    return !wanted.empty() && std::any_of(texts.begin(), texts.end(), [&](const std::string& text) {
        return TextMatch::containsWord(text, wanted);
    });
}

} // namespace

std::vector<std::string> matchingTerms(const ItemRefs& items,
                                       const std::vector<std::string>& terms) {
    std::vector<std::string> found;
    // With no terms, the items' texts are never lowered at all.
    if (terms.empty()) {
        return found;
    }
    std::vector<std::string> texts;
    for (const RawItem& item : items) {
        addTexts(texts, item);
    }
    for (const auto& term : terms) {
        // The trimmed form is both matched and returned; the duplicate check compares exactly, so
        // "Acme" and "acme" in the list are both kept when they match.
        std::string shown(TextClean::trimmed(term));
        if (named(texts, shown) && std::find(found.begin(), found.end(), shown) == found.end()) {
            found.push_back(std::move(shown));
        }
    }
    return found;
}

bool matches(const CyberEvent& event, std::string_view term) {
    std::vector<std::string> texts{TextMatch::lower(event.headline),
                                   TextMatch::lower(event.summary)};
    for (const auto& item : event.sources) {
        addTexts(texts, item);
    }
    return named(texts, term);
}

// Each incident rebuilds and lowers its texts, so the cost grows with incidents times their items.
std::size_t countMatching(const std::vector<CyberEvent>& events, std::string_view term) {
    return std::size_t(std::count_if(events.begin(), events.end(), [&](const CyberEvent& event) {
        return matches(event, term);
    }));
}

const std::string* findTerm(const std::vector<std::string>& terms, std::string_view text) {
    const std::string wanted = TextMatch::lower(TextClean::trimmed(text));
    const auto found = std::find_if(terms.begin(), terms.end(), [&](const std::string& term) {
        // Every listed term is trimmed and lowered again on each comparison, so "  ACME " finds
        // the entry "acme".
        return TextMatch::lower(TextClean::trimmed(term)) == wanted;
    });
    return found == terms.end() ? nullptr : &*found;
}

std::vector<std::string> watchedTerms(const CyberEvent& event) {
    std::vector<std::string> terms;
    for (const auto& line : event.breakdown.lines) {
        // The rest of the label is the term: "Watchlist: acme" gives "acme".
        if (line.label.starts_with(linePrefix)) {
            terms.push_back(line.label.substr(linePrefix.size()));
        }
    }
    return terms;
}

bool isWatched(const CyberEvent& event) {
    return std::any_of(event.breakdown.lines.begin(), event.breakdown.lines.end(),
                       [](const ScoreLine& line) { return line.label.starts_with(linePrefix); });
}

} // namespace korvane::Watchlist
