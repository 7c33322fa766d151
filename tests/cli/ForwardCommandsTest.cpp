/*
 * Tests the forward subcommands, which manage notification targets stored in the data folder,
 * using a manual clock. The first test adds, lists and removes targets, checking that addresses
 * are only ever printed shortened and that the stored file is readable only by its owner. The
 * second sends test messages to a local HTTP server and checks that each outcome is saved with its
 * target.
 */
#include "Cli.hpp"

#include "forward/ForwardingFile.hpp"
#include "model/SettingsIO.hpp"
#include "runtime/Clock.hpp"
#include "runtime/InstanceLock.hpp"

#include "CliHarness.hpp"
#include "LoopbackServer.hpp"
#include "TestSupport.hpp"

#include <gtest/gtest.h>

#include <sstream>

using namespace korvane;
using korvane::test::LoopbackServer;
using korvane::test::TempDir;
namespace fs = std::filesystem;

namespace {

using Result = test::CliResult;

class ForwardCommandsTest : public ::testing::Test {
protected:
    TempDir data;
    const Composition::Environment environment{data.path().string(), std::nullopt, std::nullopt,
                                               ""};
    const fs::path folder = Composition::dataFolder(environment);
    ManualClock clock{utcTime(2026, 3, 1, 12)};

    Result run(const std::vector<std::string>& args) {
        return test::runCommand(args, environment, clock);
    }
};

} // namespace

TEST_F(ForwardCommandsTest, targetsAreAddedListedAndRemovedWithoutShowingTheirSecrets) {
    const std::string slack = "https://hooks.slack.com/services/T0ABC/B0DEF/s3cr3tT0k3n";
    const std::string ntfy = "https://ntfy.sh/korvane-alerts-8f3k2";
    // The address is printed shortened so the token part never shows. The type is taken from the
    // address, and without --min the threshold is high and above.
    EXPECT_EQ(run({"forward", "add", slack}).out,
              "Added Slack target https://hooks.slack.com/services/T0A…/B0D…/s3c… (High and "
              "above).\n");
    // The leading blank is trimmed, as the duplicate refusal below shows by matching the untrimmed
    // address.
    EXPECT_EQ(run({"forward", "add", " " + ntfy, "--min", "critical"}).out,
              "Added ntfy target https://ntfy.sh/kor… (Critical only).\n");
    // The mode must be exactly read and write for the owner, with no group or other bits.
    EXPECT_EQ(fs::status(folder / "forwarding.json").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    // Each refusal exits with 1 and writes its message to standard error. A remove, by number or
    // by address, that matches nothing points at the list command.
    const std::vector<std::pair<std::vector<std::string>, std::string>> refusals = {
        {{"forward", "add", ntfy}, "Already a forwarding target: https://ntfy.sh/kor…\n"},
        {{"forward", "add", "ftp://files.example/x"},
         "Not an http or https address: ftp://files.example/…\n"},
        {{"forward", "add", "https://x.example/a", "--min", "severe"},
         "--min takes low, medium, high or critical\n"},
        {{"forward", "add", "https://x.example/a", "--type", "pager"},
         "--type takes ntfy, webhook, slack or discord\n"},
        {{"forward", "remove", "3"}, "No forwarding target 3 (see korvane forward list)\n"},
        {{"forward", "remove", "https://ntfy.sh/other-topic"},
         "No forwarding target https://ntfy.sh/oth… (see korvane forward list)\n"},
    };
    for (const auto& [args, message] : refusals) {
        const Result result = run(args);
        EXPECT_EQ(result.code, 1) << args[2];
        EXPECT_EQ(result.err, message);
    }

    const Result listed = run({"forward", "list"});
    // Columns are padded to fixed widths, and a target that has never sent anything shows "not
    // used yet".
    EXPECT_EQ(listed.out, "1  Slack    High and above    "
                          "https://hooks.slack.com/services/T0A…/B0D…/s3c…  not used yet\n"
                          "2  ntfy     Critical only     https://ntfy.sh/kor…                 "
                          "     not used yet\n");
    // Neither the listing nor the remove output may contain the hidden tail of either address.
    for (const Result& result : {listed, run({"forward", "remove", "1"})}) {
        EXPECT_EQ(result.out.find("s3cr3t"), std::string::npos);
        EXPECT_EQ(result.out.find("alerts-8f3k2"), std::string::npos);
    }
    // Removing by full address works as well as by number. Once both targets are gone, the list
    // prints a hint instead.
    EXPECT_EQ(run({"forward", "remove", ntfy}).out, "Removed https://ntfy.sh/kor…\n");
    EXPECT_EQ(run({"forward", "list"}).out,
              "No forwarding targets. Add one with: korvane forward add URL [--min high]\n");
}

TEST_F(ForwardCommandsTest, aTestReachesTheTargetOnceAndItsOutcomeIsKept) {
    LoopbackServer server;
    // The server answers /topic-down with 503; the other path gets its default answer.
    server.receive("/topic-ok");
    server.receive("/topic-down", {503});
    ASSERT_EQ(run({"forward", "add", server.url("/topic-ok"), "--type", "ntfy"}).code, 0);
    ASSERT_EQ(run({"forward", "add", server.url("/topic-down")}).code, 0);

    // A target can be named by its position or by its address. Each test sends one request, so the
    // server receives two.
    const Result sent = run({"forward", "test", "1"});
    EXPECT_EQ(sent.code, 0) << sent.err;
    EXPECT_EQ(sent.out, "Sent a test to " + server.origin() + "/top…\n");
    const Result failed = run({"forward", "test", server.url("/topic-down")});
    EXPECT_EQ(failed.code, 1);
    EXPECT_EQ(failed.err,
              "The test to " + server.origin() + "/top… failed: HTTP 503 from 127.0.0.1\n");

    const auto received = server.received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].headers.at("title"), "KorvaneDock test: forwarding works");
    EXPECT_EQ(received[0].headers.at("priority"), "4");
    // A success stores the clock's current time as lastSentAt, and a failure stores its error
    // text. The list then shows the error with its age, which is 0 seconds on the manual clock.
    const auto targets = ForwardingFile::read(folder).targets;
    EXPECT_EQ(targets[0].lastSentAt, clock.now());
    EXPECT_EQ(targets[1].lastError, "HTTP 503 from 127.0.0.1");
    EXPECT_NE(run({"forward", "list"}).out.find("failed 0 sec. ago: HTTP 503 from 127.0.0.1"),
              std::string::npos);

    // While the app owns the folder, only the list works.
    const InstanceLock owner(folder);
    // Under the lock, add, remove and test each exit with 1 whatever the address.
    for (const std::string command : {"add", "remove", "test"}) {
        EXPECT_EQ(run({"forward", command, server.url("/x")}).code, 1) << command;
    }
    EXPECT_EQ(run({"forward", "list"}).code, 0);
}
