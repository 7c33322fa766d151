/*
 * Checks HistorySearch on hand-built incidents. searchText must lowercase the shown fields and
 * join them, and filter must keep, in input order, each incident whose search text holds every
 * query word as a substring in any case. The same cases run over plain values and over shared
 * pointers, so both container forms of filter have to agree.
 */
#include "present/HistorySearch.hpp"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

// Sets only id, headline and summary and leaves every other field at its default. The query
// "unconfirmed bank" relies on this default confirmation.
CyberEvent incident(const std::string& id, const std::string& headline,
                    const std::string& summary) {
    CyberEvent event;
    event.id = id;
    event.headline = headline;
    event.summary = summary;
    return event;
}

// The two overloads let ids() read containers of values and containers of pointers alike.
const std::string& idOf(const CyberEvent& event) {
    return event.id;
}
const std::string& idOf(const CyberEvent* event) {
    return event->id;
}

// The ids of incidents, held as values or as pointers.
template <typename Events>
std::vector<std::string> ids(const Events& events) {
    std::vector<std::string> result;
    for (const auto& event : events) {
        result.push_back(idOf(event));
    }
    return result;
}

} // namespace

TEST(HistorySearchTest, searchTextJoinsEveryShownField) {
    CyberEvent event = incident("a", "Acme BREACH", "Records leaked");
    event.breakdown.severity = Severity::high;
    event.confirmation = Confirmation::claimed;
    event.country = "GB";
    // Zeta News comes twice, yet the expected text lists each source name once, sorted. Sources
    // follow the country, which is written as its full lowercased name.
    for (const char* source : {"Zeta News", "Alpha Feed", "Zeta News"}) {
        event.sources.push_back(RawItem{"", "", source, SourceTier::press, "", "", "", {}, {}});
    }
    EXPECT_EQ(HistorySearch::searchText(event),
              "acme breach records leaked high claimed united kingdom alpha feed zeta news");
    event.country.reset();
    event.sources.clear();
    // With no country and no sources, the text still ends in a space after the confirmation word.
    EXPECT_EQ(HistorySearch::searchText(event), "acme breach records leaked high claimed ");
}

TEST(HistorySearchTest, everyWordMustMatchSomewhereInAnyCase) {
    CyberEvent ransomware = incident("ransomware", "Hospital hit by RANSOMWARE", "Systems down");
    ransomware.country = "DE";
    const std::vector<CyberEvent> history = {
        ransomware, incident("breach", "Bank breach", "Ransomware gang claims the data"),
        incident("umlaut", "ÄRGER bei Firma", "")};
    struct Case {
        const char* query;
        std::vector<std::string> expected;
    };
    // An empty or blank query keeps everything, and runs of spaces split no extra words. Words
    // match inside other words ("somware gan" finds "ransomware gang"). Two words found only in
    // different incidents match none. The lowercasing also covers non-ASCII, so "ärger" finds
    // "ÄRGER".
    const Case cases[] = {
        {"", {"ransomware", "breach", "umlaut"}},
        {"   ", {"ransomware", "breach", "umlaut"}},
        {"ransomware", {"ransomware", "breach"}},
        {"HOSPITAL down", {"ransomware"}},
        {"down   hospital  ", {"ransomware"}},
        {"germany", {"ransomware"}},
        {"unconfirmed bank", {"breach"}},
        {"ärger", {"umlaut"}},
        {"hospital bank", {}},
        {"somware gan", {"breach"}},
    };
    std::vector<std::shared_ptr<const CyberEvent>> shared;
    for (const auto& event : history) {
        shared.push_back(std::make_shared<const CyberEvent>(event));
    }
    for (const auto& c : cases) {
        EXPECT_EQ(ids(HistorySearch::filter(history, c.query)), c.expected) << c.query;
        EXPECT_EQ(ids(HistorySearch::filter(shared, c.query)), c.expected) << c.query;
    }
}
