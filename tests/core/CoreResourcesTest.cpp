#include "resources/CoreResources.hpp"
#include "runtime/FatalError.hpp"

#include "TestSupport.hpp"

#include <gtest/gtest.h>

using namespace korvane;
using korvane::test::ScopedEnv;
using korvane::test::TempDir;
namespace fs = std::filesystem;

TEST(CoreResourcesTest, environmentBundleComesFirstAndIsNotMerged) {
    TempDir dir;
    const fs::path bundle = dir.path() / "Korvane_KorvaneCore.bundle";
    dir.write("Korvane_KorvaneCore.bundle/Resources/config/rules.json", "{}");
    dir.write("Korvane_KorvaneCore.bundle/config/other.json", "{}");
    ScopedEnv env{"KORVANE_BUNDLE", bundle.string()};
    EXPECT_EQ(CoreResources::bundleDir(), bundle);
    EXPECT_EQ(CoreResources::dir("config"), bundle / "Resources" / "config");
    EXPECT_EQ(CoreResources::jsonFiles("config"),
              (std::vector<fs::path>{bundle / "Resources/config/rules.json"}));
}

TEST(CoreResourcesTest, plainFolderIsUsedWithoutResourcesSubfolder) {
    TempDir dir;
    const fs::path bundle = dir.path() / "Korvane_KorvaneCore.bundle";
    dir.write("Korvane_KorvaneCore.bundle/entities/x.json", "{}");
    ScopedEnv env{"KORVANE_BUNDLE", bundle.string()};
    EXPECT_EQ(CoreResources::dir("entities"), bundle / "entities");
    EXPECT_FALSE(CoreResources::dir("config"));
    EXPECT_TRUE(CoreResources::jsonFiles("config").empty());
}

TEST(CoreResourcesTest, jsonFilesAreSortedAndFilteredByExactExtension) {
    TempDir dir;
    const fs::path bundle = dir.path() / "Korvane_KorvaneCore.bundle";
    for (const char* name : {"b.json", "a.json", "c.JSON", "notes.txt"}) {
        dir.write(fs::path("Korvane_KorvaneCore.bundle/Resources/entities") / name, "{}");
    }
    ScopedEnv env{"KORVANE_BUNDLE", bundle.string()};
    const auto files = CoreResources::jsonFiles("entities");
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].filename(), "a.json");
    EXPECT_EQ(files[1].filename(), "b.json");
}

TEST(CoreResourcesTest, missingBundleIsFatal) {
    ScopedEnv env{"KORVANE_BUNDLE", "/nonexistent"};
    EXPECT_FALSE(CoreResources::bundleDir());
    try {
        CoreResources::requireBundle();
        FAIL() << "no error";
    } catch (const FatalError& error) {
        EXPECT_STREQ(error.what(), "unable to find bundle named Korvane_KorvaneCore");
    }
}

TEST(CoreResourcesTest, buildTreeBundleIsFoundWithoutEnvironment) {
    ScopedEnv env{"KORVANE_BUNDLE", std::nullopt};
    const auto bundle = CoreResources::bundleDir();
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->filename(), "Korvane_KorvaneCore.bundle");
    EXPECT_TRUE(fs::exists(*bundle / "Resources/config/rules.json"));
}
