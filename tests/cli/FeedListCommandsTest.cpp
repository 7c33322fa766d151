/*
 * Tests the feeds import and export commands against a settings file in a temporary data folder.
 * The data folder is held through a pointer so freshDataFolder can swap in an empty one mid-test,
 * while the separate files folder keeps exported lists. environment and folder are recomputed on
 * each call, so they follow the swap.
 */
#include "Cli.hpp"

#include "model/FeedTitles.hpp"
#include "model/SettingsIO.hpp"
#include "runtime/Clock.hpp"
#include "runtime/InstanceLock.hpp"

#include "CliHarness.hpp"
#include "TestSupport.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

using namespace korvane;
using korvane::test::TempDir;
namespace fs = std::filesystem;

namespace {

using Result = test::CliResult;

class FeedListCommandsTest : public ::testing::Test {
protected:
    TempDir files;
    std::unique_ptr<TempDir> data = std::make_unique<TempDir>();

    Composition::Environment environment() const {
        return {data->path().string(), std::nullopt, std::nullopt, ""};
    }
    fs::path folder() const { return Composition::dataFolder(environment()); }
    ManualClock clock{utcTime(2026, 3, 1, 12)};

    // Moves to a fresh, empty data folder.
    void freshDataFolder() { data = std::make_unique<TempDir>(); }

    Result run(const std::vector<std::string>& args) {
        return test::runCommand(args, environment(), clock);
    }
};

} // namespace

TEST_F(FeedListCommandsTest, anImportAddsNewFeedsWithTitlesAndAnExportReadsBackTheSameList) {
    Settings settings;
    settings.extraFeeds = {"https://blog.example/feed", "https://own.example/rss"};
    SettingsIO::saveTo(folder(), settings);

    // The nested OPML fixture adds two new feeds after the existing ones, in order; the one
    // already listed is skipped and reported on its own line.
    const Result imported =
        run({"feeds", "import", test::fixture("opml/NestedFolders.opml").string()});
    EXPECT_EQ(imported.code, 0) << imported.err;
    EXPECT_EQ(imported.out, "Added 2 feeds; skipped 1 (1 already in the list).\n"
                            "  skipped https://blog.example/feed: already in the list\n");
    const std::vector<std::string> expected = {
        "https://blog.example/feed", "https://own.example/rss",
        "https://vendor.example/advisories.xml", "http://top.example/rss"};
    EXPECT_EQ(SettingsIO::loadFrom(folder()).extraFeeds, expected);

    const auto list = files.path() / "feeds.opml";
    // The export carries a title for each feed. own.example, which came from the settings rather
    // than the import, is titled with its host name.
    const Result exported = run({"feeds", "export", "-o", list.string()});
    EXPECT_EQ(exported.out, "Exported 4 feeds to " + list.string() + "\n");
    const std::string document = test::readFile(list);
    EXPECT_NE(document.find("title=\"Vendor Advisories\""), std::string::npos);
    EXPECT_NE(document.find("title=\"own.example\""), std::string::npos);

    // Importing the export into an empty folder must restore the same list in the same order and
    // the same titles. Export without -o must then print output identical to the file.
    freshDataFolder();
    EXPECT_EQ(run({"feeds", "import", list.string()}).out, "Added 4 feeds.\n");
    EXPECT_EQ(SettingsIO::loadFrom(folder()).extraFeeds, expected);
    EXPECT_EQ(FeedTitles::load(folder()).at("https://own.example/rss"), "own.example");
    EXPECT_EQ(run({"feeds", "export"}).out, document);
}

TEST_F(FeedListCommandsTest, aFileThatCannotBeImportedChangesNothing) {
    Settings settings;
    settings.extraFeeds = {"https://own.example/rss"};
    SettingsIO::saveTo(folder(), settings);
    const auto malformed = test::fixture("opml/MismatchedTag.opml").string();
    // Neither a malformed file nor a missing one may change the saved list. For malformed OPML the
    // message gives the line of the fault and says nothing was imported.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {malformed, malformed + ": Not a valid OPML file: mismatched tag at line 6; nothing "
                                "was imported\n"},
        {(files.path() / "none.opml").string(),
         "Could not read " + (files.path() / "none.opml").string() + "\n"},
    };
    for (const auto& [file, message] : cases) {
        const Result result = run({"feeds", "import", file});
        EXPECT_EQ(result.code, 1);
        EXPECT_EQ(result.err, message);
        EXPECT_EQ(SettingsIO::loadFrom(folder()).extraFeeds, settings.extraFeeds);
    }

    // Holding the instance lock on the folder, as the running app does, makes import refuse with
    // status 1 and leave the list unchanged.
    const InstanceLock owner(folder());
    const Result refused =
        run({"feeds", "import", test::fixture("opml/NestedFolders.opml").string()});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.starts_with("KorvaneDock is already running")) << refused.err;
    EXPECT_EQ(SettingsIO::loadFrom(folder()).extraFeeds, settings.extraFeeds);
}
