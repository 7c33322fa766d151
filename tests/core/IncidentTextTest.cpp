/*
 * Checks the display strings IncidentText builds from an event: the short source list, the
 * why-rated line and the spoken summary. Each test fills only the fields that text reads and
 * compares whole strings, with table rows run in a loop.
 */
#include "present/IncidentText.hpp"

#include <gtest/gtest.h>

using namespace korvane;

// Past two names the rest are only counted, so four names give the first two and "+2"; no names
// give an empty string.
TEST(IncidentTextTest, sourcesShowTwoNamesThenACount) {
    struct Case {
        std::vector<std::string> names;
        const char* expected;
    };
    const Case cases[] = {
        {{}, ""},
        {{"CISA"}, "CISA"},
        {{"CISA", "NVD"}, "CISA, NVD"},
        {{"A", "B", "C"}, "A, B +1"},
        {{"A", "B", "C", "D"}, "A, B +2"},
    };
    for (const auto& c : cases) {
        // The streamed size tells which row failed, since the rows carry no label.
        EXPECT_EQ(IncidentText::sources(c.names), c.expected) << c.names.size();
    }
}

TEST(IncidentTextTest, whyRatedNamesTheSeverityOnlyWhenThereIsAWhyLine) {
    CyberEvent event;
    event.breakdown.severity = Severity::critical;
    EXPECT_EQ(IncidentText::whyRated(event), "");
    event.breakdown.whyLine = "Ransomware · Hospital";
    EXPECT_EQ(IncidentText::whyRated(event), "Why rated Critical: Ransomware · Hospital");
}

TEST(IncidentTextTest, spokenSummaryReadsSeverityConfirmationHeadlineTimeAndSources) {
    CyberEvent event;
    event.headline = "Acme Bank breached";
    event.breakdown.severity = Severity::critical;
    event.confirmation = Confirmation::confirmed;
    struct Case {
        std::vector<std::string> names;
        const char* expected;
    };
    const Case cases[] = {
        {{}, "Critical, confirmed: Acme Bank breached, 40 minutes ago"},
        {{"ABC News"}, "Critical, confirmed: Acme Bank breached, 40 minutes ago, from ABC News"},
        {{"ABC News", "CERT-AU"},
         "Critical, confirmed: Acme Bank breached, 40 minutes ago, from ABC News and CERT-AU"},
        {{"ABC News", "CERT-AU", "iTnews"},
         "Critical, confirmed: Acme Bank breached, 40 minutes ago, from ABC News and 2 more"},
    };
    for (const auto& c : cases) {
        // Sources are cleared each round so the event holds only this row's names; the spoken form
        // names one source before counting, unlike sources(), which names two.
        event.sources.clear();
        for (const auto& name : c.names) {
            RawItem item;
            item.id = name;
            item.sourceName = name;
            event.sources.push_back(item);
        }
        EXPECT_EQ(IncidentText::spokenSummary(event, "40 minutes ago"), c.expected);
    }
}
