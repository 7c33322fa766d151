/*
 * Drives the command-line entry point's feeds and sources commands against a temporary data folder
 * and a temporary resource bundle, checking exit codes, exact printed text and what the saved
 * settings hold afterwards. The fixture writes a source list of three entries, one of them of an
 * unsupported type. Each test calls run, which clears both streams first, so every check sees only
 * the latest command's output. Settings, feed titles and source health are seeded directly through
 * their own save functions before a command reads them back.
 */
#include "Cli.hpp"
#include "model/FeedTitles.hpp"
#include "model/SettingsIO.hpp"
#include "runtime/Clock.hpp"
#include "runtime/InstanceLock.hpp"
#include "store/SourceHealth.hpp"

#include "TestSupport.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <unistd.h>

using namespace korvane;
using korvane::test::TempDir;
using namespace std::chrono_literals;

namespace {

class SourceCommandsTest : public ::testing::Test {
protected:
    TempDir data;
    TempDir bundleParent;
    // The bundle path points into bundleParent, where the constructor writes config/sources.json;
    // the folder the commands use is derived from this environment, so tests seed and read files
    // through folder rather than through data.
    const Composition::Environment environment{
        data.path().string(), std::nullopt,
        (bundleParent.path() / "Korvane_KorvaneCore.bundle").string(), ""};
    const std::filesystem::path folder = Composition::dataFolder(environment);
    std::ostringstream out;
    std::ostringstream err;

    SourceCommandsTest() {
        bundleParent.write("Korvane_KorvaneCore.bundle/Resources/config/sources.json", R"({
            "publisherAllowlist": [],
            "sources": [
                {"id": "news", "name": "Security News", "type": "rss", "url": "https://n.example/f"},
                {"id": "gn", "name": "Google News", "type": "googlenews", "query": "breach"},
                {"id": "odd", "name": "Odd", "type": "gopher"}
            ]})");
    }

    // Returns the command's exit code; the real system clock is used, so source-health times must
    // be set relative to its current time.
    int run(const std::vector<std::string>& args) {
        out.str("");
        err.str("");
        CliContext context{out, err, systemClock()};
        context.environment = environment;
        return runCli(args, context);
    }
};

} // namespace

TEST_F(SourceCommandsTest, feedsAreAddedTrimmedOnceAndRemovedEverywhere) {
    // The leading spaces and tab and the trailing spaces are trimmed before the address is stored,
    // and adding it again is not an error: it exits 0 with a different message and the list still
    // holds one entry.
    EXPECT_EQ(run({"feeds", "add", " \thttps://feeds.example/security.xml  "}), 0);
    EXPECT_EQ(out.str(), "Added https://feeds.example/security.xml\n");
    EXPECT_EQ(run({"feeds", "add", "https://feeds.example/security.xml"}), 0);
    EXPECT_EQ(out.str(), "Already in the list: https://feeds.example/security.xml\n");
    EXPECT_EQ(SettingsIO::loadFrom(folder).extraFeeds,
              std::vector<std::string>{"https://feeds.example/security.xml"});

    // An address with another scheme, one with no scheme and an empty string each exit with 2.
    for (const std::string refused : {"ftp://feeds.example/feed", "feeds.example/feed", ""}) {
        EXPECT_EQ(run({"feeds", "add", refused}), 2) << refused;
        EXPECT_NE(err.str().find("Not an http or https feed address"), std::string::npos);
    }

    Settings settings = SettingsIO::loadFrom(folder);
    // Seeded with a duplicate: one remove drops both copies of the address, and removing it a
    // second time exits with 1.
    settings.extraFeeds = {"http://a.example/f", "http://b.example/f", "http://a.example/f"};
    SettingsIO::saveTo(folder, settings);
    EXPECT_EQ(run({"feeds", "remove", "http://a.example/f"}), 0);
    EXPECT_EQ(SettingsIO::loadFrom(folder).extraFeeds,
              std::vector<std::string>{"http://b.example/f"});
    EXPECT_EQ(run({"feeds", "remove", "http://a.example/f"}), 1);
    EXPECT_EQ(err.str(), "Not in the list: http://a.example/f\n");
}

TEST_F(SourceCommandsTest, feedsListPrintsOneAddressALineWithItsTitle) {
    EXPECT_EQ(run({"feeds", "list"}), 0);
    EXPECT_EQ(out.str(), "No extra feeds. Add one with: korvane feeds add URL\n");
    Settings settings;
    settings.extraFeeds = {"https://a.example/f", "https://b.example/f"};
    SettingsIO::saveTo(folder, settings);
    // The stored title holds an escape byte; the listing prints the title after two spaces with
    // that byte replaced by U+FFFD, and a feed with no stored title prints its address alone.
    FeedTitles::save(folder, {{"https://b.example/f", "B\x1b[2Jnews"}});
    EXPECT_EQ(run({"feeds", "list"}), 0);
    EXPECT_EQ(out.str(), "https://a.example/f\nhttps://b.example/f  B\uFFFD[2Jnews\n");
}

TEST_F(SourceCommandsTest, sourcesListsEveryEntryWithItsStateLastSuccessAndLastResult) {
    Settings settings;
    settings.disabledSourceIDs = {"gn"};
    settings.extraFeeds = {"https://feeds.example/x.xml"};
    SettingsIO::saveTo(folder, settings);
    // Failing for days: the last success says since when.
    const TimePoint now = systemClock().now();
    // Each entry carries three times; the output shows the now-50h value as the last success, 2
    // days ago, and now-72h as 3 days ago. A source with no saved health reads never and not run
    // yet.
    SourceHealth::save(
        folder, {{"news", "Security News", false, "HTTP 503", now - 72h, now - 1h, now - 50h},
                 {"gn", "Google News", true, std::nullopt, now - 72h, now - 72h, now - 72h}});

    EXPECT_EQ(run({"sources"}), 0);
    // Rows follow the bundled order and then the extra feeds, each listed under the id extra: plus
    // its address, with the address as its name; disabledSourceIDs makes gn disabled, and an
    // unknown type makes odd unusable rather than dropping it.
    EXPECT_EQ(
        out.str(),
        R"(ID                                 TYPE        NAME                         STATE     LAST SUCCESS  LAST RESULT
news                               rss         Security News                enabled   2 days ago    failed: HTTP 503
gn                                 googlenews  Google News                  disabled  3 days ago    ok
odd                                gopher      Odd                          unusable  never         not run yet
extra:https://feeds.example/x.xml  extra       https://feeds.example/x.xml  enabled   never         not run yet
)");
}

TEST_F(SourceCommandsTest, sourcesReportsAnUnusableSourceList) {
    // A truncated source list makes the command exit with 1 instead of printing an empty table.
    bundleParent.write("Korvane_KorvaneCore.bundle/Resources/config/sources.json", "{");
    EXPECT_EQ(run({"sources"}), 1);
    EXPECT_NE(err.str().find("missing or invalid"), std::string::npos);
}

TEST_F(SourceCommandsTest, feedChangesAreRefusedWhileAnotherOwnerHoldsTheFolder) {
    Settings settings;
    settings.extraFeeds = {"https://feeds.example/x.xml"};
    SettingsIO::saveTo(folder, settings);
    {
        // The lock is held by this same process, so the refusal names this process's pid; add and
        // remove both exit 1 and leave the settings exactly as saved.
        const InstanceLock owner(folder);
        for (const auto& [command, url] : {std::pair{"add", "https://feeds.example/y.xml"},
                                           {"remove", "https://feeds.example/x.xml"}}) {
            EXPECT_EQ(run({"feeds", command, url}), 1) << command;
            EXPECT_EQ(err.str(),
                      "KorvaneDock is already running (pid " + std::to_string(::getpid()) + ")\n");
        }
        EXPECT_EQ(SettingsIO::loadFrom(folder), settings);
    }
    // Once the lock has gone out of scope, the same removal succeeds.
    EXPECT_EQ(run({"feeds", "remove", "https://feeds.example/x.xml"}), 0);
}
