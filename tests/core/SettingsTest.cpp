#include "model/SettingsIO.hpp"
#include "runtime/FileIO.hpp"

#include "TestSupport.hpp"

#include <gtest/gtest.h>

using namespace korvane;
using korvane::test::ScopedEnv;
using korvane::test::TempDir;

namespace {

class SettingsFileTest : public ::testing::Test {
protected:
    TempDir data;
    ScopedEnv xdg{"XDG_DATA_HOME", data.path().string()};
    ScopedEnv lang{"LC_ALL", std::nullopt};

    void writeSettings(const std::string& text) { data.write("Korvane/settings.json", text); }
};

} // namespace

TEST_F(SettingsFileTest, supportDirIsCreatedUnderXdgDataHome) {
    EXPECT_EQ(SettingsIO::supportDir(), data.path() / "Korvane");
    EXPECT_TRUE(std::filesystem::is_directory(data.path() / "Korvane"));
}

TEST_F(SettingsFileTest, missingFileGivesDefaults) {
    const Settings settings = SettingsIO::load();
    EXPECT_EQ(settings, Settings());
    EXPECT_EQ(settings.criticalReminderMinutes, 60);
    EXPECT_EQ(settings.scanIntervalMinutes, 15);
    EXPECT_TRUE(settings.notifyHigh);
    EXPECT_TRUE(settings.soundOnCritical);
    EXPECT_TRUE(settings.startAtLogin);
    EXPECT_EQ(settings.appearance, "system");
    EXPECT_FALSE(settings.onboarded);
    EXPECT_TRUE(settings.alsoWatch.empty() && settings.extraFeeds.empty());
}

TEST_F(SettingsFileTest, tolerantReading) {
    struct Case {
        const char* file;
        std::function<void(Settings&)> expected;
    };
    const std::vector<Case> cases = {
        {"{}", [](Settings&) {}},
        {R"({"scanIntervalMinutes": 5, "onboarded": true})",
         [](Settings& s) {
             s.scanIntervalMinutes = 5;
             s.onboarded = true;
         }},
        {R"({"notifyHigh": null})", [](Settings&) {}},
        {R"({"scanIntervalMinutes": "5", "onboarded": true})", [](Settings&) {}},
        {R"({"scanIntervalMinutes": 5.5})", [](Settings&) {}},
        {R"({"somethingElse": 1, "alsoWatch": ["GB", "FR"]})",
         [](Settings& s) {
             s.alsoWatch = {"GB", "FR"};
         }},
        {R"([1, 2])", [](Settings&) {}},
        {"not json", [](Settings&) {}},
    };
    for (const auto& c : cases) {
        writeSettings(c.file);
        Settings expected;
        c.expected(expected);
        EXPECT_EQ(SettingsIO::load(), expected) << c.file;
    }
}

TEST_F(SettingsFileTest, saveThenLoadGivesAnEqualRecordWithAllKeys) {
    Settings settings;
    settings.homeCountry = "NL";
    settings.alsoWatch = {"GB"};
    settings.extraFeeds = {"https://example.com/feed.xml"};
    settings.appearance = "dark";
    settings.criticalReminderMinutes = 5;
    SettingsIO::save(settings);
    EXPECT_EQ(SettingsIO::load(), settings);
    const Json written = Json::parse(*FileIO::readAll(data.path() / "Korvane/settings.json"));
    EXPECT_EQ(written.size(), 11u);
}

TEST(FileIOTest, atomicWriteReplacesAndLeavesNoTemporaryFile) {
    TempDir dir;
    const auto target = dir.path() / "events.json";
    ASSERT_TRUE(FileIO::writeAtomically(target, "one"));
    ASSERT_TRUE(FileIO::writeAtomically(target, "two"));
    EXPECT_EQ(FileIO::readAll(target), "two");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
    EXPECT_FALSE(FileIO::writeAtomically(dir.path() / "missing" / "x.json", "three"));
    // A target that cannot be replaced (here a folder) fails and leaves no temporary file behind.
    std::filesystem::create_directory(dir.path() / "blocked.json");
    EXPECT_FALSE(FileIO::writeAtomically(dir.path() / "blocked.json", "four"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              2);
    EXPECT_FALSE(FileIO::readAll(dir.path() / "absent.json"));
}
