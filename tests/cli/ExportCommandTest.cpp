/*
 * Tests the export command on a data folder seeded with one current incident and a history of
 * three, using a manual clock set to the same instant the incidents are dated from. It checks that
 * filters and formats shape what is written to standard output or to a file. It also checks that
 * unusable options fail with status 1, leave standard output empty, and name what they accept.
 */
#include "Cli.hpp"

#include "model/JsonRead.hpp"
#include "model/SettingsIO.hpp"
#include "runtime/Clock.hpp"
#include "store/EventsFile.hpp"

#include "CliHarness.hpp"
#include "TestSupport.hpp"

#include <gtest/gtest.h>

#include <sstream>

using namespace korvane;
using namespace std::chrono_literals;
using korvane::test::TempDir;
namespace fs = std::filesystem;

namespace {

const TimePoint now = utcTime(2026, 3, 1, 12);

// All three timestamps are set to now minus age, so the chosen ages give the --since filter
// distinct cases.
CyberEvent incident(const std::string& id, Severity severity, std::chrono::hours age) {
    CyberEvent event;
    event.id = id;
    event.headline = "Incident " + id;
    event.url = "https://example.com/" + id;
    event.firstSeen = event.lastUpdated = event.raisedAt = now - age;
    event.breakdown.severity = severity;
    return event;
}

using Result = test::CliResult;

class ExportCommandTest : public ::testing::Test {
protected:
    TempDir data;
    const Composition::Environment environment{data.path().string(), std::nullopt, std::nullopt,
                                               ""};
    const fs::path folder = Composition::dataFolder(environment);
    ManualClock clock{now};

    // "high-now" is both current and in the history, yet the unfiltered export below counts 3
    // incidents and marks that one as current.
    void SetUp() override {
        const std::vector<CyberEvent> current = {incident("high-now", Severity::high, 1h)};
        const std::vector<CyberEvent> history = {incident("high-now", Severity::high, 1h),
                                                 incident("crit-old", Severity::critical, 24h * 10),
                                                 incident("low-recent", Severity::low, 2h)};
        ASSERT_TRUE(EventsFile::save(folder / "events.json", current, {}, history));
    }

    Result run(const std::vector<std::string>& args) {
        return test::runCommand(args, environment, clock);
    }
};

} // namespace

TEST_F(ExportCommandTest, filtersTheIncidentsAndWritesTheChosenFormat) {
    // Against the seeded data, 7d drops crit-old (ten days old) and high+ drops low-recent, which
    // leaves only high-now. CSV rows end in CRLF, so its row follows "\r\n".
    const Result csv = run({"export", "--format", "csv", "--since", "7d", "--severity", "high+"});
    EXPECT_EQ(csv.code, 0) << csv.err;
    EXPECT_TRUE(csv.out.starts_with("id,severity,score,headline,"));
    EXPECT_NE(csv.out.find("\r\nhigh-now,High,"), std::string::npos);
    EXPECT_EQ(csv.out.find("crit-old"), std::string::npos);
    EXPECT_EQ(csv.out.find("low-recent"), std::string::npos);

    const auto file = data.path() / "report.json";
    // With -o, only a one-line summary goes to standard output, and the file is read back as JSON.
    const Result json = run({"export", "-o", file.string()});
    EXPECT_EQ(json.code, 0) << json.err;
    EXPECT_EQ(json.out, "Exported 3 incidents to " + file.string() + "\n");
    const Json document = Json::parse(test::readFile(file));
    EXPECT_EQ(document["count"], 3);
    EXPECT_EQ(document["incidents"][0]["id"], "high-now");
    EXPECT_EQ(document["incidents"][0]["current"], true);

    EXPECT_TRUE(run({"export", "--format", "md"}).out.starts_with("# KorvaneDock incident digest"));
}

TEST_F(ExportCommandTest, unusableOptionsSayWhatTheyTake) {
    // The last case names a file in a folder that does not exist, so it fails only when writing.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"export"}, "export needs --format json, csv or md\n"},
        {{"export", "--format", "xlsx"}, "export needs --format json, csv or md\n"},
        {{"export", "--format", "csv", "--since", "7 days"},
         "--since takes a number of hours, days or weeks, such as 12h, 7d or 2w\n"},
        {{"export", "--format", "csv", "--severity", "severe"},
         "--severity takes low, medium, high or critical, with + for that severity and above "
         "(high+)\n"},
        {{"export", "--format", "csv", "-o", (data.path() / "missing" / "x.csv").string()},
         "Could not write " + (data.path() / "missing" / "x.csv").string() + "\n"},
    };
    for (const auto& [args, message] : cases) {
        const Result result = run(args);
        EXPECT_EQ(result.code, 1) << args.back();
        EXPECT_EQ(result.err, message);
        EXPECT_EQ(result.out, "");
    }
}
