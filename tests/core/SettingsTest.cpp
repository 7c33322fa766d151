/*
 * Tests how settings.json is read, reported on, set aside and written back through SettingsIO, and
 * the FileIO helpers it writes with; each test uses its own temporary folder. read parses the file
 * and reports each refused key with a message, leaving that key at its default. loadFrom returns
 * only the settings, over defaults the caller passes. open also copies a file with problems beside
 * it, under a tag built from a fixed time, then writes back what it read. The FileIO tests check
 * atomic replacement, that failed writes leave no temporary file, and that kept copies survive
 * later writes.
 */
#include "model/SettingsIO.hpp"
#include "runtime/FileIO.hpp"

#include "TestSupport.hpp"

#include <gtest/gtest.h>

using namespace korvane;
using korvane::test::TempDir;
namespace fs = std::filesystem;

namespace {

// Fixed clock handed to open and unreadableTag, so the kept-file suffixes the tests expect are the
// same on every run.
const TimePoint now = utcTime(2026, 3, 1, 8, 15, 0);

// Each test gets a fresh TempDir, so no settings file or kept copy carries over between tests.
class SettingsFileTest : public ::testing::Test {
protected:
    TempDir data;
    // Initialised from data, which works because data is declared first and members are built in
    // declaration order.
    const fs::path folder = data.path();

    void writeSettings(const std::string& text) { data.write("settings.json", text); }
    // Lists the copies open or keepBeside set aside, sorted so comparisons do not depend on
    // directory iteration order.
    std::vector<fs::path> keptFiles() const {
        std::vector<fs::path> kept;
        for (const auto& entry : fs::directory_iterator(folder)) {
            // Prefix match, so both the plain tagged name and the later "-2" name count.
            if (entry.path().filename().string().starts_with("settings.json.unreadable-")) {
                kept.push_back(entry.path());
            }
        }
        std::sort(kept.begin(), kept.end());
        return kept;
    }
};

} // namespace

// With no settings.json, read reports nothing; the spelled-out values pin the defaults, so any
// change to Settings() shows up here.
TEST_F(SettingsFileTest, missingFileGivesDefaults) {
    const SettingsIO::Loaded loaded = SettingsIO::read(folder);
    EXPECT_TRUE(loaded.report.empty());
    const Settings& settings = loaded.settings;
    EXPECT_EQ(settings, Settings());
    EXPECT_EQ(settings.homeCountry, "AU");
    EXPECT_EQ(settings.criticalReminderMinutes, 60);
    EXPECT_EQ(settings.scanIntervalMinutes, 15);
    EXPECT_TRUE(settings.notifyHigh);
    EXPECT_TRUE(settings.soundOnCritical);
    EXPECT_TRUE(settings.startAtLogin);
    EXPECT_EQ(settings.appearance, Settings::Appearance::system);
    EXPECT_FALSE(settings.onboarded);
    EXPECT_TRUE(settings.alsoWatch.empty() && settings.extraFeeds.empty());
}

// Each case writes a file and gives its expected settings as edits on Settings(). Null values and
// unknown keys are skipped without a report, and a refused key costs only that key. keptAs stays
// empty because read never sets a file aside.
TEST_F(SettingsFileTest, eachUnusableValueCostsOnlyItsKey) {
    struct Case {
        const char* file;
        std::function<void(Settings&)> expected;
        // Left empty for cases where the file must load without problems.
        std::vector<SettingsProblem> refused = {};
    };
    const std::vector<Case> cases = {
        {"{}", [](Settings&) {}},
        {R"({"scanIntervalMinutes": 5, "onboarded": true})",
         [](Settings& s) {
             // Both keys are well-formed integers and booleans, so both are taken and nothing is
             // reported.
             s.scanIntervalMinutes = 5;
             s.onboarded = true;
         }},
        {R"({"notifyHigh": null})", [](Settings&) {}},
        {R"({"somethingElse": 1, "alsoWatch": ["GB", "FR"]})",
         [](Settings& s) {
             // somethingElse is ignored silently while alsoWatch, in the same file, is still read.
             s.alsoWatch = {"GB", "FR"};
         }},
        // Out of the settings window's range, but a value the scan loop copes with, as before.
        {R"({"scanIntervalMinutes": -5})", [](Settings& s) { s.scanIntervalMinutes = -5; }},
        {R"({"scanIntervalMinutes": "5", "onboarded": true, "homeCountry": "GB"})",
         [](Settings& s) {
             // The quoted "5" is refused for scanIntervalMinutes alone; the other two keys in the
             // file still load.
             s.onboarded = true;
             s.homeCountry = "GB";
         },
         {{"scanIntervalMinutes", "\"scanIntervalMinutes\" must be an integer"}}},
        {R"({"criticalReminderMinutes": 30.0, "extraFeeds": ["https://a.example/f"]})",
         [](Settings& s) { s.extraFeeds = {"https://a.example/f"}; },
         {{"criticalReminderMinutes", "\"criticalReminderMinutes\" must be an integer"}}},
        {R"({"scanIntervalMinutes": 18446744073709551615, "notifyHigh": false})",
         [](Settings& s) { s.notifyHigh = false; },
         {{"scanIntervalMinutes", "\"scanIntervalMinutes\" is out of range"}}},
        {R"({"startAtLogin": "false", "alsoWatch": ["GB", 3], "appearance": "Dark"})",
         [](Settings&) {},
         {{"alsoWatch", "\"alsoWatch\" must be an array of strings"},
          {"startAtLogin", "\"startAtLogin\" must be a boolean"},
          {"appearance", "\"appearance\" must be \"system\", \"light\" or \"dark\""}}},
        {R"([1, 2])", [](Settings&) {}, {{"", "it is not a JSON object"}}},
        {"not json", [](Settings&) {}, {{"", "it is not valid JSON"}}},
        {"", [](Settings&) {}, {{"", "it is not valid JSON"}}},
    };
    // Every case overwrites the same settings.json, so each read sees only that case's text.
    for (const auto& c : cases) {
        writeSettings(c.file);
        Settings expected;
        c.expected(expected);
        const SettingsIO::Loaded loaded = SettingsIO::read(folder);
        EXPECT_EQ(loaded.settings, expected) << c.file;
        // Compared in order, so the three-refusal case fixes the order alsoWatch, startAtLogin,
        // appearance, which differs from the order of keys in the file.
        EXPECT_EQ(loaded.report.problems, c.refused) << c.file;
        EXPECT_FALSE(loaded.report.keptAs) << c.file;
    }
}

// The number 44 is refused for homeCountry, which falls back to the caller's "DE" rather than
// Settings(); the valid onboarded is still applied.
TEST_F(SettingsFileTest, refusedKeysFallBackToTheCallersDefaults) {
    writeSettings(R"({"homeCountry": 44, "onboarded": true})");
    Settings defaults;
    defaults.homeCountry = "DE";
    const Settings settings = SettingsIO::loadFrom(folder, defaults);
    EXPECT_EQ(settings.homeCountry, "DE");
    EXPECT_TRUE(settings.onboarded);
}

TEST_F(SettingsFileTest, aFileOfThePreviousVersionLoadsUnchanged) {
    const std::string previous =
        R"({"alsoWatch":["GB","NZ"],"appearance":"dark","criticalReminderMinutes":120,)"
        R"("disabledSourceIDs":["hibp"],"extraFeeds":["https://feeds.example/a.xml"],)"
        R"("homeCountry":"AU","notifyHigh":false,"onboarded":true,"scanIntervalMinutes":30,)"
        R"("soundOnCritical":false,"startAtLogin":false})";
    writeSettings(previous);
    // A file without symbolicIcon, and with disabledSourceIDs, opens with an empty report.
    const SettingsIO::Loaded loaded = SettingsIO::open(folder, Settings(), now);
    EXPECT_TRUE(loaded.report.empty());
    EXPECT_EQ(loaded.settings.appearance, Settings::Appearance::dark);
    EXPECT_EQ(loaded.settings.scanIntervalMinutes, 30);
    EXPECT_EQ(loaded.settings.extraFeeds, std::vector<std::string>{"https://feeds.example/a.xml"});
    EXPECT_FALSE(loaded.settings.symbolicIcon);
    // Written back the same, with the newer key at its default.
    ASSERT_TRUE(SettingsIO::saveTo(folder, loaded.settings));
    // The writer emits compact JSON with keys in the order shown: the previous text minus its
    // closing brace, followed by ,"symbolicIcon":false}. This also shows disabledSourceIDs is
    // carried through.
    EXPECT_EQ(test::readFile(folder / "settings.json"),
              previous.substr(0, previous.size() - 1) + R"(,"symbolicIcon":false})");
    // A clean file gives open no reason to set a copy aside.
    EXPECT_TRUE(keptFiles().empty());
}

TEST_F(SettingsFileTest, openKeepsAFileWithProblemsBesideAndWritesWhatWasRead) {
    const std::string bad = R"({"homeCountry": "GB", "notifyHigh": "yes"})";
    writeSettings(bad);
    const SettingsIO::Loaded loaded = SettingsIO::open(folder, Settings(), now);
    EXPECT_EQ(loaded.settings.homeCountry, "GB");
    EXPECT_EQ(loaded.report.problems.size(), 1u);
    // The name is settings.json plus the tag from unreadableTag(now).
    EXPECT_EQ(loaded.report.keptAs, folder / "settings.json.unreadable-20260301T081500Z");
    EXPECT_EQ(keptFiles(), std::vector<fs::path>{*loaded.report.keptAs});
    EXPECT_EQ(test::readFile(*loaded.report.keptAs), bad);
    // The file now holds what was read: the next start finds nothing wrong, keeps nothing more.
    const SettingsIO::Loaded again = SettingsIO::open(folder, Settings(), now);
    EXPECT_TRUE(again.report.empty());
    EXPECT_EQ(again.settings, loaded.settings);
    EXPECT_EQ(keptFiles().size(), 1u);

    // The same second again: a second name, the first copy untouched.
    writeSettings("{");
    const SettingsIO::Loaded broken = SettingsIO::open(folder, Settings(), now);
    // When the whole file is unusable, every key takes the passed defaults.
    EXPECT_EQ(broken.settings, Settings());
    EXPECT_EQ(broken.report.keptAs, folder / "settings.json.unreadable-20260301T081500Z-2");
    EXPECT_EQ(test::readFile(*broken.report.keptAs), "{");
    EXPECT_EQ(test::readFile(*loaded.report.keptAs), bad);
}

TEST_F(SettingsFileTest, aFileThatCannotBeReadIsMovedAsideForTheDefaults) {
    // A directory at settings.json cannot be read as a file at all.
    fs::create_directories(folder / "settings.json" / "inside");
    const SettingsIO::Loaded loaded = SettingsIO::open(folder, Settings(), now);
    EXPECT_EQ(loaded.settings, Settings());
    ASSERT_EQ(loaded.report.problems.size(), 1u);
    // An empty key marks a problem with the whole file, not with one setting.
    EXPECT_EQ(loaded.report.problems[0].key, "");
    ASSERT_TRUE(loaded.report.keptAs);
    // The directory is moved aside with its contents rather than copied.
    EXPECT_TRUE(fs::is_directory(*loaded.report.keptAs / "inside"));
    // Later loads give the defaults.
    EXPECT_EQ(SettingsIO::loadFrom(folder), Settings());
}

TEST_F(SettingsFileTest, openInAFolderThatCannotBeWrittenChangesNothing) {
    writeSettings(R"({"notifyHigh": 1})");
    fs::permissions(folder,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    // Probe write: if it succeeds, permission bits are not enforced for this user and the test
    // cannot run.
    if (FileIO::writeAtomically(folder / "probe", "x")) {
        GTEST_SKIP() << "the folder stays writable for this user (root)";
    }
    const SettingsIO::Loaded loaded = SettingsIO::open(folder, Settings(), now);
    EXPECT_EQ(loaded.report.problems.size(), 1u);
    // Neither the copy nor the rewrite can be made, so no copy is named and the original text
    // stays as it was.
    EXPECT_FALSE(loaded.report.keptAs);
    EXPECT_EQ(test::readFile(folder / "settings.json"), R"({"notifyHigh": 1})");
}

TEST_F(SettingsFileTest, saveThenLoadGivesAnEqualRecordWithAllKeys) {
    Settings settings;
    settings.homeCountry = "NL";
    settings.alsoWatch = {"GB"};
    settings.extraFeeds = {"https://example.com/feed.xml"};
    settings.appearance = Settings::Appearance::dark;
    settings.criticalReminderMinutes = 5;
    settings.symbolicIcon = true;
    ASSERT_TRUE(SettingsIO::saveTo(folder, settings));
    EXPECT_EQ(SettingsIO::loadFrom(folder), settings);
    const Json written = Json::parse(*FileIO::readAll(folder / "settings.json"));
    // 12 keys: the 11 of the previous-version file plus symbolicIcon, each written even at its
    // default.
    EXPECT_EQ(written.size(), 12u);
}

TEST(FileIOTest, atomicWriteReplacesAndLeavesNoTemporaryFile) {
    TempDir dir;
    const auto target = dir.path() / "events.json";
    ASSERT_TRUE(FileIO::writeAtomically(target, "one"));
    ASSERT_TRUE(FileIO::writeAtomically(target, "two"));
    // The second write replaces the first rather than appending.
    EXPECT_EQ(FileIO::readAll(target), "two");
    // Exactly one entry, the target, so no temporary file remains after a successful write.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
    // A missing parent folder makes the write fail.
    EXPECT_FALSE(FileIO::writeAtomically(dir.path() / "missing" / "x.json", "three"));
    // A target that cannot be replaced (here a folder) fails and leaves no temporary file behind.
    std::filesystem::create_directory(dir.path() / "blocked.json");
    EXPECT_FALSE(FileIO::writeAtomically(dir.path() / "blocked.json", "four"));
    // Two entries, events.json and the blocking folder, so the failed write left nothing behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              2);
    // readAll returns an empty optional for a file that does not exist.
    EXPECT_FALSE(FileIO::readAll(dir.path() / "absent.json"));
}

TEST(FileIOTest, aFileKeptBesideSurvivesTheNextWrite) {
    TempDir dir;
    const auto target = dir.write("settings.json", "what the user had");
    // keepBeside returns the path of the copy, named from the target and the tag.
    const auto kept = FileIO::keepBeside(target, FileIO::unreadableTag(now));
    EXPECT_EQ(kept.filename(), "settings.json.unreadable-20260301T081500Z");
    ASSERT_TRUE(FileIO::writeAtomically(target, "new"));
    EXPECT_EQ(test::readFile(kept), "what the user had");
    // A missing source makes keepBeside throw std::system_error rather than return a path.
    EXPECT_THROW(FileIO::keepBeside(dir.path() / "absent.json", "x"), std::system_error);
}

TEST_F(SettingsFileTest, theTriageKeysAreWrittenOnlyOnceSetAndABadTimeCostsOnlyItsKey) {
    Settings settings;
    settings.watchTerms = {"Okta", "CVE-2026-1234"};
    settings.quietHours = true;
    settings.quietHoursStart = "23:30";
    ASSERT_TRUE(SettingsIO::saveTo(folder, settings));
    EXPECT_EQ(SettingsIO::loadFrom(folder), settings);
    const Json written = Json::parse(*FileIO::readAll(folder / "settings.json"));
    // 15 = the 12 always-written keys plus watchTerms, quietHours and quietHoursStart. Triage keys
    // still at their defaults are left out.
    EXPECT_EQ(written.size(), 15u) << "the end time and night sound are still at their defaults";

    writeSettings(R"({"quietHours":true,"quietHoursStart":"25:00","quietHoursEnd":"06:30"})");
    const SettingsIO::Loaded loaded = SettingsIO::read(folder);
    // "25:00" is refused, so quietHoursStart stays at its default "22:00", while the valid end
    // time is kept.
    EXPECT_EQ(loaded.settings.quietHoursStart, "22:00");
    EXPECT_EQ(loaded.settings.quietHoursEnd, "06:30");
    ASSERT_EQ(loaded.report.problems.size(), 1u);
    EXPECT_EQ(loaded.report.problems[0].key, "quietHoursStart");
}
