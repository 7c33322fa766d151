/*
 * Checks RelativeTime's short, spoken and history-list renderings of an instant relative to a
 * fixed now, across locale names in ICU and POSIX forms.
 */
#include "present/RelativeTime.hpp"

#include <gtest/gtest.h>

using namespace korvane;
using namespace std::chrono_literals;

TEST(RelativeTimeTest, picksTheLargestWholeUnitInShortStyle) {
    const TimePoint now = utcTime(2026, 3, 1, 12, 0, 0);
    struct Case {
        // Negative offsets lie in the past and are rendered with "ago"; positive ones are rendered
        // with "in".
        std::chrono::seconds offset; // date - now
        const char* expected;
    };
    // The largest unit that fits wholly is used and the remainder is truncated: 90 s gives 1 min.,
    // 59 min 59 s gives 59 min., 10 days gives 1 wk., 45 days gives 1 mo., and 800 days gives 2
    // yr.
    const Case cases[] = {
        {0s, "0 sec. ago"},           {-45s, "45 sec. ago"},         {-90s, "1 min. ago"},
        {-5min, "5 min. ago"},        {-59min - 59s, "59 min. ago"}, {-2h, "2 hr. ago"},
        {-23h - 59min, "23 hr. ago"}, {-72h, "3 days ago"},          {-24h * 10, "1 wk. ago"},
        {-24h * 45, "1 mo. ago"},     {-24h * 800, "2 yr. ago"},     {2h, "in 2 hr."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RelativeTime::format(now + c.offset, now, "en_US"), c.expected)
            << c.offset.count();
    }
}

TEST(RelativeTimeTest, spokenFormUsesWholeWords) {
    const TimePoint now = utcTime(2026, 3, 1, 12, 0, 0);
    EXPECT_EQ(RelativeTime::spoken(now - 40min, now, "en_US"), "40 minutes ago");
    EXPECT_EQ(RelativeTime::spoken(now - 1h, now, "en_US"), "1 hour ago");
    EXPECT_EQ(RelativeTime::spoken(now - 3h, now, "de_DE"), "vor 3 Stunden");
}

TEST(RelativeTimeTest, followsTheLocale) {
    const TimePoint now = utcTime(2026, 3, 1, 12, 0, 0);
    EXPECT_EQ(RelativeTime::format(now - 3h, now, "de_DE"), "vor 3 Std.");
}

TEST(RelativeTimeTest, takesPosixLocaleNamesAndReadsTheCLocaleAsUSEnglish) {
    // A POSIX name with an encoding suffix is accepted. The C locale and the default argument both
    // render as US English.
    const TimePoint now = utcTime(2026, 3, 1, 12, 0, 0);
    EXPECT_EQ(RelativeTime::format(now - 3h, now, "de_DE.UTF-8"), "vor 3 Std.");
    EXPECT_EQ(RelativeTime::format(now - 3h, now, "C.UTF-8"), "3 hr. ago");
    EXPECT_EQ(RelativeTime::format(now - 3h, now), "3 hr. ago");
}

TEST(RelativeTimeTest, historyDatesAreRelativeForADayThenDayAndMonth) {
    // Two hours back and two days ahead stay relative. Two days back becomes a day and month in
    // the locale's own format.
    const TimePoint now = utcTime(2026, 3, 5, 12, 0, 0);
    EXPECT_EQ(RelativeTime::historyDate(now - 2h, now, "en_US"), "2 hr. ago");
    EXPECT_EQ(RelativeTime::historyDate(now + 48h, now, "en_US"), "in 2 days");
    // Noon UTC, so the day is the same in every time zone the test may run in.
    EXPECT_EQ(RelativeTime::historyDate(now - 48h, now, "en_US"), "3 Mar");
    EXPECT_EQ(RelativeTime::historyDate(now - 48h, now, "fr_FR"), "3 mars");
}
