/*
 * Checks ForwardingFile, which keeps the ForwardTarget list in forwarding.json inside a data
 * folder. read only reports what it finds, including targets salvaged from partly damaged content.
 * takeOver also moves a damaged file aside under a timestamped name, explains the loss in problem,
 * and narrows the file to owner read and write. save writes the file with those same owner-only
 * permissions.
 */
#include "forward/ForwardingFile.hpp"

#include "TestSupport.hpp"

#include <gtest/gtest.h>

using namespace korvane;
using korvane::test::TempDir;
namespace fs = std::filesystem;

namespace {

const TimePoint now = utcTime(2026, 3, 1, 12);

// Masks the status down to permission bits, leaving out set-id and sticky bits, so results compare
// against plain owner flags.
fs::perms permissionsOf(const fs::path& path) {
    return fs::status(path).permissions() & fs::perms::all;
}

// Collects the copies that takeOver moved aside, found by their name prefix.
std::vector<fs::path> asideFiles(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with("forwarding.json.unreadable-")) {
            found.push_back(entry.path());
        }
    }
    return found;
}

} // namespace

TEST(ForwardingFileTest, targetsRoundTripInAFileOnlyItsOwnerCanRead) {
    const TempDir dir;
    // Fills every field, including an error and two timestamps, so the round trip covers them all.
    // The plain target below covers defaults.
    ForwardTarget failing{"https://ntfy.sh/topic",
                          ForwardKind::ntfy,
                          Severity::critical,
                          "HTTP 500 from ntfy.sh",
                          now,
                          now - std::chrono::hours(1)};
    ForwardTarget plain;
    plain.url = "http://127.0.0.1:9/hook";
    ASSERT_TRUE(ForwardingFile::save(dir.path(), {failing, plain}));

    EXPECT_EQ(permissionsOf(dir.path() / "forwarding.json"),
              fs::perms::owner_read | fs::perms::owner_write);
    const auto contents = ForwardingFile::read(dir.path());
    EXPECT_EQ(contents.targets, (std::vector<ForwardTarget>{failing, plain}));
    EXPECT_FALSE(contents.problem);

    // No file is no targets, and no problem.
    const TempDir empty;
    EXPECT_TRUE(ForwardingFile::read(empty.path()).targets.empty());
    EXPECT_FALSE(ForwardingFile::read(empty.path()).problem);
}

TEST(ForwardingFileTest, anUnreadableTargetCostsOnlyItselfAndTheFileIsKeptBeside) {
    const TempDir dir;
    // Only the first entry is valid. An unknown kind, an unknown severity and an unreadable date
    // each cost only their own entry, and the unknown top-level key is ignored.
    const std::string original = R"({"targets": [
        {"url": "https://ntfy.sh/a", "kind": "ntfy", "minimum": "high"},
        {"url": "https://x.example/b", "kind": "pager", "minimum": "high"},
        {"url": "https://x.example/c", "kind": "webhook", "minimum": "severe"},
        {"url": "https://x.example/d", "kind": "webhook", "minimum": "low", "lastSentAt": "soon"}
    ], "futureKey": 1})";
    dir.write("forwarding.json", original);

    // A reader leaves the file alone.
    const auto read = ForwardingFile::read(dir.path());
    ASSERT_EQ(read.targets.size(), 1u);
    EXPECT_EQ(read.targets[0].url, "https://ntfy.sh/a");
    // read marks the content as damaged but leaves the file alone; only takeOver moves it aside.
    EXPECT_TRUE(read.damaged);
    EXPECT_TRUE(asideFiles(dir.path()).empty());

    const auto taken = ForwardingFile::takeOver(dir.path(), now);
    EXPECT_EQ(taken.targets, read.targets);
    const auto aside = asideFiles(dir.path());
    ASSERT_EQ(aside.size(), 1u);
    // The aside name is the file name, ".unreadable-", and the takeOver time in compact UTC form.
    EXPECT_EQ(aside[0].filename(), "forwarding.json.unreadable-20260301T120000Z");
    EXPECT_EQ(test::readFile(aside[0]), original);
    // The message counts the three entries that were dropped and names the copy that was kept.
    EXPECT_EQ(*taken.problem, "3 forwarding targets in forwarding.json could not be read and were "
                              "left out; the file is kept as "
                              "forwarding.json.unreadable-20260301T120000Z");
}

TEST(ForwardingFileTest, aFileThatIsNotJsonIsKeptBesideAndAnOpenOneMadePrivate) {
    const TempDir broken;
    // Truncated JSON yields no targets at all, and the problem message carries the parser's reason
    // in parentheses.
    broken.write("forwarding.json", "{\"targets\": [");
    const auto contents = ForwardingFile::takeOver(broken.path(), now);
    EXPECT_TRUE(contents.targets.empty());
    EXPECT_TRUE(contents.problem->starts_with("forwarding.json could not be read ("));
    EXPECT_EQ(asideFiles(broken.path()).size(), 1u);

    const TempDir open;
    const auto path = open.write("forwarding.json", R"({"targets": []})");
    // A file readable by group and others is made owner-only by takeOver, and this is not reported
    // as a problem.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    EXPECT_FALSE(ForwardingFile::takeOver(open.path(), now).problem);
    EXPECT_EQ(permissionsOf(path), fs::perms::owner_read | fs::perms::owner_write);
}
