/*
 * Drives the command-line triage commands (watch-list, snooze, wake, list, show) end to end
 * through the CLI test harness against a temporary data folder. Before each test the fixture
 * writes a rule bundle, derives the data folder from a composed environment and seeds an events
 * file with three notified incidents. Every run call passes the same environment and a manual
 * clock fixed at one instant, so relative times such as the wake-in durations stay stable.
 * Commands persist their effects between calls, so each test's steps depend on running in the
 * order written.
 */
#include "Cli.hpp"

#include "model/SettingsIO.hpp"
#include "runtime/Clock.hpp"
#include "store/EventsFile.hpp"

#include "CliHarness.hpp"
#include "StoreFixtures.hpp"
#include "TestSupport.hpp"

#include <gtest/gtest.h>

#include <sstream>

using namespace korvane;
using namespace std::chrono_literals;
using korvane::test::TempDir;
namespace fs = std::filesystem;

namespace {

const TimePoint now = utcTime(2026, 3, 1, 12, 0, 0);

using Result = test::CliResult;

class TriageCommandsTest : public ::testing::Test {
protected:
    TempDir data;
    const fs::path bundlePath = test::writeRuleBundle(data);
    // Member order matters here: environment reads bundlePath and folder reads environment, and
    // members are initialised in declaration order.
    const Composition::Environment environment{data.path().string(), std::nullopt,
                                               bundlePath.string(), ""};
    const fs::path folder = Composition::dataFolder(environment);
    ManualClock clock{now};

    void SetUp() override {
        // The bank incident gets a watch-list breakdown line and a seen score at medium, so show
        // has both a watched term and a rise from the seen severity to the current one to report.
        CyberEvent watched = test::notifiedIncident("bank", Severity::high, now - 5min,
                                                    "Okta users of a bank phished");
        watched.breakdown.lines = {{"Watchlist: Okta", 15}};
        watched.seenScore = SeenScore{{}, 0};
        watched.seenScore->breakdown.severity = Severity::medium;
        const std::vector<CyberEvent> events = {
            test::notifiedIncident("pinned", Severity::critical, now - 5min, "Hospital ransomware"),
            watched,
            test::notifiedIncident("other", Severity::medium, now - 5min,
                                   "Oktane conference news")};
        // Seeding must succeed; a failed save stops the test before any command runs against a
        // missing events file.
        ASSERT_TRUE(EventsFile::save(folder / "events.json", events, {}, events));
    }

    Result run(const std::vector<std::string>& args) {
        return test::runCommand(args, environment, clock);
    }

    // Returns the first output line containing the bracketed id, or an empty string when there is
    // none, so a later find on the result gives npos for a missing incident.
    std::string lineOf(const std::string& text, const std::string& id) const {
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            if (line.find("[" + id + "]") != std::string::npos) {
                return line;
            }
        }
        return {};
    }
};

} // namespace

TEST_F(TriageCommandsTest, watchListAddsListsAndRemovesTermsWithTheirCurrentMatches) {
    struct Step {
        std::vector<std::string> args;
        int code;
        const char* out;
        const char* err;
    };
    // The steps share state: the duplicate add and the second remove fail only because earlier
    // steps succeeded. Terms match regardless of case and surrounding blanks, and the first
    // spelling is kept. The headline that contains the term only inside a longer word is not
    // counted, so the count stays at 1. Exit code 1 means not found and 2 means a usage error.
    const Step steps[] = {
        {{"watch-list"}, 0, "No watch terms. Add one with: korvane watch-list add TERM\n", ""},
        {{"watch-list", "add", " Okta "}, 0, "Watching Okta (1 current incident)\n", ""},
        {{"watch-list", "add", "OKTA"}, 0, "Already watched: Okta\n", ""},
        {{"watch-list", "add", "CVE-2026-1234"},
         0,
         "Watching CVE-2026-1234 (0 current incidents)\n",
         ""},
        {{"watch-list", "list"},
         0,
         "Okta           1 current incident\nCVE-2026-1234  0 current "
         "incidents\n",
         ""},
        {{"watch-list", "remove", "okta"}, 0, "No longer watching Okta (1 current incident)\n", ""},
        {{"watch-list", "remove", "okta"}, 1, "", "Not in the watch list: okta\n"},
        {{"watch-list", "add", "  "},
         2,
         "",
         "korvane watch-list: give a term, e.g. korvane watch-list add Okta\n"},
    };
    for (const auto& step : steps) {
        const Result result = run(step.args);
        EXPECT_EQ(result.code, step.code) << step.args.back();
        EXPECT_EQ(result.out, step.out) << step.args.back();
        EXPECT_EQ(result.err, step.err) << step.args.back();
    }
    // Only the term that was never removed is left in the saved settings.
    EXPECT_EQ(SettingsIO::loadFrom(folder).watchTerms, std::vector<std::string>{"CVE-2026-1234"});
}

TEST_F(TriageCommandsTest, snoozeAndWakeAreMarkedInTheListAndSurviveTheRun) {
    Result result = run({"snooze", "bank", "8h"});
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, "Snoozed bank (wakes in 8 hr.)\n");
    // A critical incident's snooze is capped at eight hours, so the one-week request wakes at the
    // same time as bank's.
    result = run({"snooze", "pinned", "1w"});
    EXPECT_EQ(result.out,
              "Snoozed pinned (wakes in 8 hr.; a critical incident sleeps 8 hours at most)\n");

    result = run({"list"});
    EXPECT_NE(lineOf(result.out, "bank").find("(watched) (snoozed, wakes in 8 hr.)"),
              std::string::npos)
        << result.out;
    // The other incident was never snoozed, so its line carries no snooze mark.
    EXPECT_EQ(lineOf(result.out, "other").find("(snoozed"), std::string::npos) << result.out;
    // Show lists the snooze and the watched term, and it shows the rise from the seen medium to
    // high together with the breakdown line that caused it.
    result = run({"show", "bank"});
    for (const char* part : {"\nSnoozed, wakes in 8 hr.\nWatched: Okta\n",
                             "\nWent up: Medium → High\n  + Watchlist: Okta\n"}) {
        EXPECT_NE(result.out.find(part), std::string::npos) << part << " in " << result.out;
    }

    // An unreadable duration is a usage error (2), while an unknown id is a not-found error (1).
    EXPECT_EQ(run({"snooze", "bank", "2x"}).code, 2);
    EXPECT_EQ(run({"snooze", "nobody", "1h"}).code, 1);
    result = run({"wake", "bank"});
    EXPECT_EQ(result.out, "Woke bank.\n");
    // The second wake fails because the first one already removed the snooze.
    result = run({"wake", "bank"});
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.err, "No snoozed incident with id bank\n");
    EXPECT_EQ(lineOf(run({"list"}).out, "bank").find("(snoozed"), std::string::npos);
}
