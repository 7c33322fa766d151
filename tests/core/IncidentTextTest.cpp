#include "present/IncidentText.hpp"

#include <gtest/gtest.h>

using namespace korvane;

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
