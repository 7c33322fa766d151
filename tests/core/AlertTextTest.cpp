/*
 * Checks the user-facing strings built for alerts: count wording that switches to the singular at
 * exactly one, the notification title and body for one event, and the summary for a burst of
 * several events. Each check calls a static formatter directly on hand-built events, with no store
 * or clock involved.
 */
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
    // Zero takes the plural like three, and only one reads in the singular. The menu item has its
    // own wording when there is nothing to dismiss.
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
    // The boolean argument overrides the event's own severity in the title: true gives Critical
    // although the breakdown says High.
    EXPECT_EQ(AlertText::notificationTitle(event, false), "High: Bank breach");
    EXPECT_EQ(AlertText::notificationTitle(event, true), "Critical: Bank breach");
    // With no why line, the body falls back to the summary.
    EXPECT_EQ(AlertText::notificationBody(event), "Cards exposed");
    event.breakdown.whyLine = "Breach · Bank (finance)";
    EXPECT_EQ(AlertText::notificationBody(event), "Breach · Bank (finance)");
    // The scoring's floors and caps are not for a notification; nothing else left: the summary.
    event.breakdown.caps = {"Claim only (max High)"};
    event.breakdown.whyLine = "Breach · Bank (finance) · floor: Exploited internet-facing product "
                              "→ Critical · Claim only (max High)";
    // The why line is cut before the floor segment and the cap text is dropped, which leaves only
    // its leading parts.
    EXPECT_EQ(AlertText::notificationBody(event), "Breach · Bank (finance)");
    event.breakdown.whyLine = "floor: Bank breach · Claim only (max High)";
    EXPECT_EQ(AlertText::notificationBody(event), "Cards exposed");
}

TEST(AlertTextTest, aBurstIsSummedUpByItsSeveritiesAndItsWorstHeadline) {
    const auto event = [](Severity severity, const std::string& headline) {
        CyberEvent event;
        event.headline = headline;
        event.breakdown.severity = severity;
        return event;
    };
    const std::vector<CyberEvent> high(5, event(Severity::high, "Bank breach"));
    // Five events of one severity give a single severity name in the title. The body gives the
    // first headline plus the count of the rest (5 − 1 = 4).
    EXPECT_EQ(AlertText::summaryTitle(high), "5 new High incidents");
    EXPECT_EQ(AlertText::summaryBody(high), "Bank breach and 4 more");
    const std::vector<CyberEvent> mixed = {
        event(Severity::critical, "Hospital ransomware"), event(Severity::high, "Bank breach"),
        event(Severity::critical, "Grid outage"), event(Severity::high, "Shop skimmer")};
    // The severities are named worst first, each once. The body names a worst-severity headline
    // and counts the other three.
    EXPECT_EQ(AlertText::summaryTitle(mixed), "4 new Critical and High incidents");
    EXPECT_EQ(AlertText::summaryBody(mixed), "Hospital ransomware and 3 more");
}
