/*
 * Checks how the core resource bundle is found and how its subfolders and JSON files are listed. A
 * chosen bundle path is used as given. A subfolder comes from Resources/<name> when that exists,
 * and otherwise from <name> directly, never from both. Only files ending exactly in ".json" are
 * listed, in sorted order. A missing bundle gives an empty result from bundleDir and a FatalError
 * from requireBundle.
 */
#include "resources/CoreResources.hpp"
#include "runtime/FatalError.hpp"

#include "TestSupport.hpp"

#include <gtest/gtest.h>

using namespace korvane;
using korvane::test::TempDir;
namespace fs = std::filesystem;

// Resources/config exists here, so dir picks it and jsonFiles lists only rules.json; other.json in
// the plain config folder is ignored, which shows the two layouts are not combined.
TEST(CoreResourcesTest, aChosenBundleComesFirstAndIsNotMerged) {
    TempDir dir;
    const fs::path bundle = dir.path() / "Korvane_KorvaneCore.bundle";
    dir.write("Korvane_KorvaneCore.bundle/Resources/config/rules.json", "{}");
    dir.write("Korvane_KorvaneCore.bundle/config/other.json", "{}");
    EXPECT_EQ(CoreResources::bundleDir(bundle), bundle);
    EXPECT_EQ(CoreResources::dir(bundle, "config"), bundle / "Resources" / "config");
    EXPECT_EQ(CoreResources::jsonFiles(bundle, "config"),
              (std::vector<fs::path>{bundle / "Resources/config/rules.json"}));
}

TEST(CoreResourcesTest, plainFolderIsUsedWithoutResourcesSubfolder) {
    TempDir dir;
    const fs::path bundle = dir.path() / "Korvane_KorvaneCore.bundle";
    dir.write("Korvane_KorvaneCore.bundle/entities/x.json", "{}");
    EXPECT_EQ(CoreResources::dir(bundle, "entities"), bundle / "entities");
    // A subfolder found in neither place gives an empty optional and an empty file list, not an
    // error.
    EXPECT_FALSE(CoreResources::dir(bundle, "config"));
    EXPECT_TRUE(CoreResources::jsonFiles(bundle, "config").empty());
}

TEST(CoreResourcesTest, jsonFilesAreSortedAndFilteredByExactExtension) {
    TempDir dir;
    const fs::path bundle = dir.path() / "Korvane_KorvaneCore.bundle";
    // The files are written b before a, yet come back a, b. c.JSON is dropped because the
    // extension match is case-sensitive, and notes.txt is dropped for its extension.
    for (const char* name : {"b.json", "a.json", "c.JSON", "notes.txt"}) {
        dir.write(fs::path("Korvane_KorvaneCore.bundle/Resources/entities") / name, "{}");
    }
    const auto files = CoreResources::jsonFiles(bundle, "entities");
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].filename(), "a.json");
    EXPECT_EQ(files[1].filename(), "b.json");
}

TEST(CoreResourcesTest, missingBundleIsFatal) {
    // bundleDir reports a missing path as empty, while requireBundle turns the same case into a
    // FatalError whose message names the bundle.
    EXPECT_FALSE(CoreResources::bundleDir("/nonexistent"));
    try {
        CoreResources::requireBundle("/nonexistent");
        FAIL() << "no error";
    } catch (const FatalError& error) {
        EXPECT_STREQ(error.what(), "unable to find bundle named Korvane_KorvaneCore");
    }
}

TEST(CoreResourcesTest, buildTreeBundleIsFoundWhenNoneIsChosen) {
    // With no chosen path, bundleDir searches on its own, so this passes only where a real core
    // bundle holding the real rules file is reachable from that search.
    const auto bundle = CoreResources::bundleDir(std::nullopt);
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->filename(), "Korvane_KorvaneCore.bundle");
    EXPECT_TRUE(fs::exists(*bundle / "Resources/config/rules.json"));
}
