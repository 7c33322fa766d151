#include "present/SourceHealthText.hpp"

#include <gtest/gtest.h>

#include <regex>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

const TimePoint now = utcTime(2026, 3, 5, 12, 0, 0);

std::vector<SourceStatus> statuses(int ok, int failed) {
    std::vector<SourceStatus> result;
    for (int i = 0; i < ok + failed; ++i) {
        result.push_back({"s" + std::to_string(i), "S", i < ok, std::nullopt, now, 0});
    }
    return result;
}

} // namespace

TEST(SourceHealthTextTest, failuresAreCountedUnlessNoneOrAllFailed) {
    struct Case {
        int ok;
        int failed;
        std::optional<std::string> line;
        bool offline;
    };
    const Case cases[] = {
        {0, 0, std::nullopt, false},
        {44, 0, std::nullopt, false},
        {41, 3, "3 of 44 sources failed", false},
        {1, 1, "1 of 2 sources failed", false},
        {0, 44, std::nullopt, true},
        {0, 1, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.ok) + " ok, " + std::to_string(c.failed) + " failed");
        EXPECT_EQ(SourceHealthText::failedLine(statuses(c.ok, c.failed)), c.line);
        EXPECT_EQ(SourceHealthText::offline(statuses(c.ok, c.failed)), c.offline);
    }
}

TEST(SourceHealthTextTest, offlineSaysSinceWhenWhatIsShownWasKnown) {
    // The time of day is local: only its form is fixed here.
    EXPECT_TRUE(std::regex_match(SourceHealthText::offlineLine(now - 2h, now, "en_US"),
                                 std::regex("Offline — showing what was known at \\d\\d:\\d\\d")));
    // Noon UTC two days before: the same day in every time zone.
    EXPECT_TRUE(std::regex_match(SourceHealthText::offlineLine(now - 48h, now, "en_US"),
                                 std::regex("Offline — showing what was known at 3 Mar, "
                                            "\\d\\d:\\d\\d")));
    EXPECT_EQ(SourceHealthText::offlineLine(std::nullopt, now),
              "Offline — no source has answered yet");
}
