/*
 * Checks how the application is composed from its environment: where the data folder lives, which
 * rule bundle is chosen, and how the home country comes from the locale. It also checks that an
 * opened store reads its settings and events from the folder it was given.
 */
#include "store/Composition.hpp"
#include "model/SettingsIO.hpp"
#include "runtime/FatalError.hpp"
#include "runtime/ManualExecutor.hpp"

#include "TestSupport.hpp"

#include <gtest/gtest.h>

using namespace korvane;
using korvane::test::TempDir;
namespace fs = std::filesystem;

TEST(CompositionTest, theDataFolderFollowsXdgThenHome) {
    TempDir dir;
    const std::string root = dir.path().string();
    using Env = Composition::Environment;
    // dataFolder also creates the folder, which the next line checks.
    EXPECT_EQ(Composition::dataFolder(Env{root + "/xdg", root + "/home", {}, ""}),
              dir.path() / "xdg" / "Korvane");
    EXPECT_TRUE(fs::is_directory(dir.path() / "xdg" / "Korvane"));
    // A relative XDG_DATA_HOME is invalid and ignored.
    EXPECT_EQ(Composition::dataFolder(Env{"relative", root + "/home", {}, ""}),
              dir.path() / "home" / ".local" / "share" / "Korvane");
    EXPECT_EQ(Composition::dataFolder(Env{std::nullopt, root + "/home", {}, ""}),
              dir.path() / "home" / ".local" / "share" / "Korvane");
}

TEST(CompositionTest, theBundleIsTheChosenOneElseTheLookupsAndTheHomeCountryComesFromTheLocale) {
    using Env = Composition::Environment;
    // A chosen bundle path that does not exist is fatal rather than falling back to the lookup.
    EXPECT_THROW(Composition::bundle(Env{{}, {}, "/nonexistent", ""}), FatalError);
    EXPECT_EQ(Composition::bundle(Env{{}, {}, "", ""}).filename(), "Korvane_KorvaneCore.bundle");
    EXPECT_EQ(Composition::defaultSettings(Env{{}, {}, {}, "de_DE.UTF-8"}).homeCountry, "DE");
    // A locale without a country part falls back to AU, as an empty locale does.
    EXPECT_EQ(Composition::defaultSettings(Env{{}, {}, {}, "C.UTF-8"}).homeCountry, "AU");
    EXPECT_EQ(Composition::defaultSettings(Env{{}, {}, {}, ""}).homeCountry, "AU");
}

TEST(CompositionTest, theStoreReadsItsSettingsAndEventsFromTheGivenFolder) {
    TempDir data;
    Settings saved;
    saved.homeCountry = "NZ";
    saved.onboarded = true;
    ASSERT_TRUE(SettingsIO::saveTo(data.path(), saved));
    ManualExecutor executor(utcTime(2026, 3, 1));
    const auto store = Composition::openStore({data.path(), KORVANE_SOURCE_BUNDLE}, executor,
                                              executor.clock(), test::noSources);
    EXPECT_EQ(store->settings(), saved);
    EXPECT_EQ(store->eventsFile(), data.path() / "events.json");
    // After clearing, an events file still exists rather than being deleted.
    store->clearAll();
    EXPECT_TRUE(fs::exists(data.path() / "events.json"));
}
