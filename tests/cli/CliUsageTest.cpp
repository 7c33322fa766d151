/*
 * Checks the command-line front end's wording and exit codes for misuse and help, then the pure
 * helpers it relies on: nearest-name suggestion, colour and terminal detection, truncation at a
 * word boundary and incident line layout. The fixture runs each command in-process against an
 * empty temporary data folder, a bundle path that does not exist, and the system clock.
 */
#include "Cli.hpp"
#include "CommandTable.hpp"
#include "Format.hpp"

#include "runtime/Clock.hpp"

#include "CliHarness.hpp"
#include "TestSupport.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

using namespace korvane;
using korvane::test::TempDir;

namespace {

using Result = test::CliResult;

class CliUsageTest : public ::testing::Test {
protected:
    TempDir data;

    // The bundle path points at "no-bundle" inside the temporary folder, which is never created.
    Result run(const std::vector<std::string>& args) {
        return test::runCommand(
            args, {data.path().string(), std::nullopt, (data.path() / "no-bundle").string(), ""},
            systemClock());
    }
};

} // namespace

TEST_F(CliUsageTest, usageErrorsExitTwoInTheToolsOwnWords) {
    // Each case pairs arguments with the start of the expected error text. Only a prefix is
    // compared, so the 'frobnicate' case matches only up to the start of its command list, and the
    // completion case matches only the command label.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"lst"}, "unknown command 'lst' — did you mean 'list'?\n"},
        {{"histroy", "bank"}, "unknown command 'histroy' — did you mean 'history'?\n"},
        {{"feeds", "lst"}, "unknown command 'feeds lst' — did you mean 'feeds list'?\n"},
        {{"help", "shwo"}, "unknown command 'shwo' — did you mean 'show'?\n"},
        {{"frobnicate"}, "unknown command 'frobnicate'; the commands are: resources, sources"},
        {{"feeds"}, "korvane feeds: a subcommand is required: list, add, remove, import, export\n"},
        {{}, "korvane: a command is required\n"},
        {{"list", "--bogus"},
         "korvane list: The following argument was not expected: --bogus\n"
         "Run 'korvane help list' for usage.\n"},
        {{"show"}, "korvane show: incident is required\n"},
        {{"completion", "fish"}, "korvane completion: "},
        {{"dismiss"}, "korvane dismiss: give incident numbers or ids, or --critical\n"},
    };
    // Every case must exit with 2, the usage-error status that help names.
    for (const auto& [args, words] : cases) {
        const Result result = run(args);
        EXPECT_EQ(result.code, 2) << testing::PrintToString(args) << result.err;
        EXPECT_TRUE(result.err.starts_with(words)) << result.err;
        EXPECT_EQ(result.err.find("106"), std::string::npos);
    }
}

TEST_F(CliUsageTest, helpNamesTheCommandsTheirOptionsAndTheExitStatuses) {
    // Both spellings must print the same help on standard output with status 0, and "completion"
    // must not appear, so that command stays out of the listing.
    for (const auto& args : {std::vector<std::string>{"help"}, {"--help"}}) {
        const Result result = run(args);
        EXPECT_EQ(result.code, 0);
        EXPECT_NE(result.out.find("Exit status: 0 success, 1 failure"), std::string::npos);
        EXPECT_NE(result.out.find("2 usage error"), std::string::npos);
        EXPECT_NE(result.out.find("history"), std::string::npos);
        EXPECT_EQ(result.out.find("completion"), std::string::npos) << "hidden";
    }
    // Help also works for a nested command and for a single command, naming their options.
    const Result feedsAdd = run({"help", "feeds", "add"});
    EXPECT_EQ(feedsAdd.code, 0);
    EXPECT_NE(feedsAdd.out.find("Feed address"), std::string::npos) << feedsAdd.out;
    EXPECT_NE(run({"help", "dismiss"}).out.find("--critical"), std::string::npos);
}

TEST(CommandTable, nearestNameForTyposAndPrefixes) {
    const std::vector<std::string> names{"list", "history", "show", "dismiss", "settings"};
    // Misspellings such as "lits" and prefixes such as "hist" get a suggestion; a single letter,
    // an unrelated word and the two-letter "sh" get none, even though "sh" begins "show".
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"lst", "list"},         {"lits", "list"},    {"hist", "history"},    {"dismis", "dismiss"},
        {"setings", "settings"}, {"x", std::nullopt}, {"zzzz", std::nullopt}, {"sh", std::nullopt},
    };
    for (const auto& [word, expected] : cases) {
        EXPECT_EQ(CommandTable::nearest(word, names), expected) << word;
    }
}

TEST(OutputMode, honoursNoColourDumbTerminalsAndPipes) {
    struct Case {
        bool tty;
        std::optional<std::string> noColor;
        std::optional<std::string> term;
        bool terminal;
        bool colour;
    };
    // Colour needs a terminal and no non-empty NO_COLOR. TERM "dumb" counts as no terminal, and a
    // pipe (tty false) gives neither terminal nor colour.
    const Case cases[] = {
        {true, std::nullopt, "xterm-256color", true, true},
        {true, "1", "xterm", true, false},
        {true, "", "xterm", true, true}, // an empty NO_COLOR does not count
        {true, std::nullopt, "dumb", false, false},
        {false, std::nullopt, "xterm", false, false},
    };
    for (const Case& c : cases) {
        const OutputMode mode = outputMode(c.tty, c.noColor, c.term);
        EXPECT_EQ(mode.terminal, c.terminal) << c.tty << c.noColor.value_or("-");
        EXPECT_EQ(mode.colour, c.colour) << c.tty << c.noColor.value_or("-");
    }
}

TEST(Format, fittedAtWordCutsAtABlankWithAnEllipsis) {
    // Text within the width is kept. Longer text is cut back to the last blank that leaves room
    // for the ellipsis: at 17 the output is "Ransomware, gang…" (16 characters plus the ellipsis),
    // but at 16 it falls back to "Ransomware…". A word with no blank in reach is cut inside the
    // word. The accented case shows that the width counts characters, not bytes.
    const std::pair<std::pair<std::string, std::size_t>, std::string> cases[] = {
        {{"Bank breach", 20}, "Bank breach"},
        {{"Ransomware gang claims hospital", 20}, "Ransomware gang…"},
        {{"Ransomware, gang claims", 17}, "Ransomware, gang…"},
        {{"Ransomware, gang claims", 16}, "Ransomware…"},
        {{"Supercalifragilistic", 10}, "Supercali…"},
        {{"Zürich hôpital éteint", 15}, "Zürich hôpital…"},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(Format::fittedAtWord(input.first, input.second), expected) << input.first;
    }
}

TEST(Format, incidentLinesFitTheTerminalWidth) {
    const TimePoint now = utcTime(2026, 3, 1, 12, 0, 0);
    CyberEvent event;
    event.id = "t:replay-proofpoint:https://example.com/a/very/long/address";
    event.headline = "Ransomware gang claims attack on regional hospital network in Bavaria";
    event.raisedAt = now;
    event.breakdown.severity = Severity::critical;
    const Format::Style plain(false);
    // At each width the whole line must fit by display length, keep the number and severity
    // columns, and cut the headline only at a blank. "Bavar…" would be a cut inside "Bavaria".
    for (const std::size_t width : {200u, 120u, 90u, 80u}) {
        const std::string line =
            Format::incidentLine(event, now, plain, "", Format::Layout{" 3", width, true});
        EXPECT_LE(Format::displayLength(line), width) << line;
        EXPECT_TRUE(line.starts_with(" 3  Critical  ")) << line;
        EXPECT_EQ(line.find("Bavar…"), std::string::npos) << "cut inside a word: " << line;
    }
    // The default layout has no width limit, so the full headline and the bracketed id both
    // appear.
    const std::string unlimited = Format::incidentLine(event, now, plain, "", {});
    EXPECT_NE(unlimited.find(event.headline + "  [" + event.id + "]"), std::string::npos);
}
