#include "present/AlertText.hpp"

#include <gtest/gtest.h>

using namespace korvane;

TEST(AlertTextTest, countsOfCriticalAlertsReadInTheSingularForOne) {
    struct Case {
        std::size_t count;
        const char* reminder;
        const char* menu;
        const char* quit;
    };
    const Case cases[] = {
        {0, "0 critical alerts still undismissed", "No critical alerts",
         "0 critical alerts are still undismissed. Quitting stops monitoring."},
        {1, "1 critical alert still undismissed", "Dismiss 1 critical alert",
         "1 critical alert is still undismissed. Quitting stops monitoring."},
        {3, "3 critical alerts still undismissed", "Dismiss 3 critical alerts",
         "3 critical alerts are still undismissed. Quitting stops monitoring."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AlertText::reminderBody(c.count), c.reminder);
        EXPECT_EQ(AlertText::dismissCriticalItem(c.count), c.menu);
        EXPECT_EQ(AlertText::quitDetail(c.count), c.quit);
    }
}

TEST(AlertTextTest, notificationsNameTheSeverityAndExplainWithTheWhyLineOrTheSummary) {
    CyberEvent event;
    event.headline = "Bank breach";
    event.summary = "Cards exposed";
    event.breakdown.severity = Severity::high;
    EXPECT_EQ(AlertText::notificationTitle(event, false), "High: Bank breach");
    EXPECT_EQ(AlertText::notificationTitle(event, true), "CRITICAL: Bank breach");
    EXPECT_EQ(AlertText::notificationBody(event), "Cards exposed");
    event.breakdown.whyLine = "Breach · Bank (finance)";
    EXPECT_EQ(AlertText::notificationBody(event), "Breach · Bank (finance)");
}
