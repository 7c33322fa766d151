/*
 * Exercises the incident and settings commands of the command-line entry point (list, history,
 * show, dismiss, clear, restore and settings) through a test harness driven by a manual clock set
 * to now. SetUp saves three incidents into the events file: a pinned critical one, a recent high
 * one and one that is already dismissed. Each test then reads its results from the command's
 * output or from the file itself. Text output is checked for order, numbering, colour and replaced
 * control characters. Changes are checked for their exit codes, for leaving files alone when
 * refused, and for keeping damaged originals beside the rewritten file.
 */
#include "Cli.hpp"

#include "model/RecordJson.hpp"
#include "model/SettingsIO.hpp"
#include "present/RelativeTime.hpp"
#include "runtime/Clock.hpp"
#include "runtime/InstanceLock.hpp"
#include "store/EventsFile.hpp"

#include "CliHarness.hpp"
#include "StoreFixtures.hpp"
#include "TestSupport.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace korvane;
using namespace std::chrono_literals;
using korvane::test::TempDir;
namespace fs = std::filesystem;

namespace {

// Shared by every test: the manual clock starts here, ages are measured from it, and the suffix on
// kept damaged files is built from it.
const TimePoint now = utcTime(2026, 3, 1, 12, 0, 0);

// Builds a minimal source item whose name also fills its next two fields, dated at now.
RawItem source(const std::string& name) {
    return RawItem{name, name, name, SourceTier::press, "", "", "", now, {}};
}

using Result = test::CliResult;

class StoreCommandsTest : public ::testing::Test {
protected:
    TempDir data;
    // The commands that change incidents load a rule set, whatever the shipped one holds.
    const fs::path bundlePath = test::writeRuleBundle(data);
    const Composition::Environment environment{data.path().string(), std::nullopt,
                                               bundlePath.string(), ""};
    // The commands store into this derived folder; eventsPath is the file that every test seeds
    // and inspects.
    const fs::path folder = Composition::dataFolder(environment);
    const fs::path eventsPath = folder / "events.json";
    ManualClock clock{now};

    CyberEvent pinned =
        test::notifiedIncident("pinned", Severity::critical, now - 2h, "Hospital ransomware");
    CyberEvent high = test::notifiedIncident("high", Severity::high, now - 5min, "Bank breach");
    CyberEvent dismissed =
        test::notifiedIncident("gone", Severity::medium, now - 1h, "Old phishing wave");

    // All three incidents are saved in one file; pinned gets three sources, a country and a full
    // score breakdown for the show test, and dismissed is marked as dismissed half an hour before
    // now.
    void SetUp() override {
        pinned.sources = {source("Zeta"), source("Alpha"), source("Beta")};
        pinned.country = "DE";
        pinned.summary = "Surgeries postponed";
        // The total below is stored as given and is not the sum of these lines times the
        // multipliers: (40 + 20 - 2.5) × 1.15 is 66.125, yet show prints Total 80.
        pinned.breakdown.lines = {{"Event: Ransomware", 40},
                                  {"Victim: Hospital (healthcare)", 20},
                                  {"Penalty", -2.5},
                                  {"Nothing", 0}};
        pinned.breakdown.confirmationMultiplier = 1;
        pinned.breakdown.geoMultiplier = 1.15;
        pinned.breakdown.floors = {"Hospital ransomware → Critical"};
        pinned.breakdown.caps = {"Claim only (max High)"};
        pinned.breakdown.total = 79.95;
        pinned.breakdown.whyLine = "Ransomware · Hospital (healthcare)";
        high.sources = {source("Alpha")};
        dismissed.dismissed = true;
        dismissed.dismissedAt = now - 30min;
        const std::vector<CyberEvent> events = {pinned, high, dismissed};
        // Because this is an ASSERT in SetUp, the test stops if the seed cannot be written.
        ASSERT_TRUE(EventsFile::save(eventsPath, events, {}, events));
    }

    // colour is passed on to the harness; when it is false, the output is checked to contain no
    // escape byte.
    Result run(const std::vector<std::string>& args, bool colour = false) {
        return test::runCommand(args, environment, clock, colour);
    }

    // Formats an age against the set now, the way the list is expected to show it.
    std::string age(TimePoint t) const { return RelativeTime::format(t, now); }
};

} // namespace

TEST_F(StoreCommandsTest, listShowsCurrentIncidentsInDisplayOrder) {
    const Result result = run({"list"});
    ASSERT_EQ(result.code, 0) << result.err;
    // The first two lines are the two current incidents, critical first; the dismissed one appears
    // only with --all.
    std::istringstream lines(result.out);
    std::string first;
    std::string second;
    std::getline(lines, first);
    std::getline(lines, second);
    // Sources are shown sorted, with at most two names and a count of the rest: Zeta, Alpha, Beta
    // becomes Alpha, Beta +1.
    for (const std::string& part :
         {std::string("Critical"), age(now - 2h), std::string("Alpha, Beta +1"),
          std::string("Hospital ransomware"), std::string("[pinned]")}) {
        EXPECT_NE(first.find(part), std::string::npos) << part << " in " << first;
    }
    EXPECT_NE(second.find("Bank breach"), std::string::npos);
    EXPECT_EQ(result.out.find("phishing"), std::string::npos);
    EXPECT_EQ(result.out.find('\x1b'), std::string::npos);

    const Result all = run({"list", "--all"});
    EXPECT_NE(all.out.find("Old phishing wave  [gone] (dismissed)"), std::string::npos) << all.out;

    // The JSON output decodes back to the same records, in the same order: pinned, high,
    // dismissed.
    const Result json = run({"list", "--json", "--all"});
    EXPECT_EQ(RecordJson::eventsFromJson(Json::parse(json.out)),
              (std::vector<CyberEvent>{pinned, high, dismissed}));

    const Result coloured = run({"list"}, true);
    EXPECT_NE(coloured.out.find("\x1b[1;31mCritical"), std::string::npos);

    // With no events file at all, list prints a message and does not fail.
    fs::remove(eventsPath);
    EXPECT_EQ(run({"list"}).out, "No current incidents.\n");
}

TEST_F(StoreCommandsTest, historySearchesWithEveryWord) {
    EXPECT_NE(run({"history"}).out.find("Old phishing wave"), std::string::npos);
    // Every word must match, ignoring case; germany matches through the country DE, while hospital
    // plus bank matches no single incident. An empty history gives a different message from a
    // search with no matches.
    const Result found = run({"history", "HOSPITAL", "germany"});
    EXPECT_NE(found.out.find("Hospital ransomware"), std::string::npos);
    EXPECT_EQ(found.out.find("Bank"), std::string::npos);
    EXPECT_EQ(run({"history", "hospital", "bank"}).out, "No matches.\n");
    ASSERT_TRUE(EventsFile::save(eventsPath, {}, {}, {}));
    EXPECT_EQ(run({"history", "hospital"}).out, "No history yet.\n");
}

TEST_F(StoreCommandsTest, showPrintsTheDetailsAndTheScoreBreakdown) {
    const Result result = run({"show", "pinned"});
    ASSERT_EQ(result.code, 0) << result.err;
    // Each line's weight is printed as a signed whole number, so -2.5 shows as -2; the multipliers
    // get two decimals, and the stored total 79.95 shows as 80.
    const std::string expectedScore = "Score details\n"
                                      "  +40 Event: Ransomware\n"
                                      "  +20 Victim: Hospital (healthcare)\n"
                                      "  -2 Penalty\n"
                                      "  +0 Nothing\n"
                                      "  Confirmation ×1.00, region ×1.15\n"
                                      "  Floor: Hospital ransomware → Critical\n"
                                      "  Cap: Claim only (max High)\n"
                                      "  Total 80\n";
    EXPECT_NE(result.out.find(expectedScore), std::string::npos) << result.out;
    for (const char* part : {"Hospital ransomware\n", "Critical · Unconfirmed · Germany",
                             "Why rated Critical: Ransomware · Hospital (healthcare)",
                             "Surgeries postponed", "https://example.com/pinned"}) {
        EXPECT_NE(result.out.find(part), std::string::npos) << part;
    }

    // An unknown id exits with 1 and writes only to err.
    const Result missing = run({"show", "nope"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.err, "No incident with id nope\n");

    // The record itself, as a forwarding webhook receives it.
    const Result json = run({"show", "pinned", "--json"});
    // show --json returns the single stored record, equal to the one that was saved.
    EXPECT_EQ(RecordJson::eventFromJson(Json::parse(json.out)), pinned);
}

TEST_F(StoreCommandsTest, showPrintsOnlyWebLinks) {
    struct Case {
        std::string url;
        bool shown;
    };
    // Only http and https links are printed, whatever the case of the scheme; a link with any
    // other scheme is left out of the line after Sources.
    const std::vector<Case> cases = {
        {"https://news.example/a", true},   {"HTTP://news.example/b", true},
        {"javascript:alert(1)", false},     {"file:///etc/passwd", false},
        {"data:text/html,<b>x</b>", false}, {"smb://share.example/x", false},
    };
    for (const Case& c : cases) {
        pinned.url = c.url;
        ASSERT_TRUE(EventsFile::save(eventsPath, {pinned}, {}, {}));
        const Result result = run({"show", "pinned"});
        ASSERT_EQ(result.code, 0) << result.err;
        // The line after the Sources line is where the link would appear; for a refused scheme
        // that line starts with something else.
        const std::string afterSources = result.out.substr(result.out.find("Sources: "));
        const std::string line = afterSources.substr(afterSources.find('\n') + 1);
        EXPECT_EQ(line.starts_with(c.url + "\n"), c.shown) << c.url << ":\n" << result.out;
    }
}

TEST_F(StoreCommandsTest, controlCharactersInAStoredIncidentAreShownAsReplacements) {
    // As an events file written before remote text was cleaned may hold.
    pinned.id = "pinned\x1b[8m";
    pinned.headline = "Hospital \x1b]0;owned\x07ransomware\r\nCritical  forged \u202Eline";
    pinned.summary = "Surgeries\x1b[2J postponed \u009b31m";
    pinned.url = "https://example.com/\x1b]8;;file:///etc/passwd\x1b\\";
    pinned.sources = {source("Zeta\x07"), source("Alpha\u2066")};
    pinned.breakdown.whyLine = "Ransomware \x1b[5m";
    pinned.breakdown.lines = {{"Victim: \x1b[31mHospital", 20}};
    ASSERT_TRUE(EventsFile::save(eventsPath, {pinned}, {}, {pinned}));
    // None of the four reading paths may print a control character; the headline check shows that
    // escape and bell each become U+FFFD and the CR LF pair becomes two spaces, so the injected
    // Critical stays on the headline's line.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"list"},
                                                 {"history"},
                                                 {"history", "hospital"},
                                                 {"show", pinned.id}}) {
        const Result result = run(args);
        ASSERT_EQ(result.code, 0) << args[0] << ": " << result.err;
        EXPECT_EQ(test::controlAt(result.out, true), std::nullopt) << args[0] << ":\n"
                                                                   << result.out;
        EXPECT_NE(result.out.find("Hospital \uFFFD]0;owned\uFFFDransomware  Critical"),
                  std::string::npos)
            << args[0] << ":\n"
            << result.out;
    }
}

TEST_F(StoreCommandsTest, cisasDecisionIsShownInTextAndJsonMostUrgentFirst) {
    // Builds a CISA KEV item whose meta holds a CVE and a three-part decision string, then lets
    // deriveFacts read them.
    const auto cveItem = [](const std::string& cve, const std::string& ssvc) {
        RawItem item = source("CISA KEV");
        item.id = "cisa-kev:" + cve;
        item.meta = {{"cve", cve}, {"ssvc", ssvc}, {"ssvcTime", "2026-02-27T04:00:00Z"}};
        item.deriveFacts();
        return item;
    };
    // Listed least urgent first, yet the active, yes, total entry is printed first as Act, and the
    // other follows it as Track*.
    high.sources = {cveItem("CVE-2026-0002", "poc,no,total"),
                    cveItem("CVE-2026-0001", "active,yes,total")};
    ASSERT_TRUE(EventsFile::save(eventsPath, {pinned, high}, {}, {pinned, high}));

    const Result text = run({"show", "high"});
    EXPECT_NE(text.out.find("CISA SSVC\n"
                            "  Act  CVE-2026-0001 · Exploited in the wild · Automatable · "
                            "Total technical impact\n"
                            "  Decided by CISA on 2026-02-27\n"
                            "  https://www.cve.org/CVERecord?id=CVE-2026-0001\n"
                            "  Track*  CVE-2026-0002"),
              std::string::npos)
        << text.out;
    EXPECT_EQ(run({"show", "pinned"}).out.find("CISA SSVC"), std::string::npos);

    // In JSON the decisions form an ssvc array in the same order; list --json adds the array only
    // to incidents that have decisions, and it equals the one from show.
    const Json shown = Json::parse(run({"show", "high", "--json"}).out);
    ASSERT_EQ(shown.at("ssvc").size(), 2u);
    EXPECT_EQ(shown["ssvc"][0]["decision"], "Act");
    EXPECT_EQ(shown["ssvc"][1]["cve"], "CVE-2026-0002");
    const Json listed = Json::parse(run({"list", "--json"}).out);
    EXPECT_FALSE(listed[0].contains("ssvc"));
    EXPECT_EQ(listed[1]["ssvc"], shown["ssvc"]);
    // The stored form stays readable with the decisions beside it.
    EXPECT_EQ(RecordJson::eventsFromJson(listed), (std::vector<CyberEvent>{pinned, high}));
}

TEST_F(StoreCommandsTest, dismissAndClearChangeTheStoredIncidents) {
    const Result unknown = run({"dismiss", "nope"});
    EXPECT_EQ(unknown.code, 1);
    EXPECT_EQ(unknown.err, "No current incident with id nope\n");
    // A missing id, or an id combined with --critical, is a usage error with exit 2, unlike the
    // unknown id's exit 1.
    EXPECT_EQ(run({"dismiss"}).code, 2);
    EXPECT_EQ(run({"dismiss", "pinned", "--critical"}).code, 2);

    // Moving the clock makes dismissedAt distinguishable from the seeded times.
    clock.set(now + 1min);
    EXPECT_EQ(run({"dismiss", "--critical"}).out, "Dismissed 1 critical incident.\n");
    auto stored = EventsFile::load(eventsPath);
    ASSERT_FALSE(stored.problem);
    // No longer pinned, the dismissed incident sorts by its age among the others.
    ASSERT_EQ(stored.contents.events.size(), 3u);
    // The events are sorted by age, newest first: high at 5 minutes, gone at 1 hour, pinned at 2
    // hours.
    EXPECT_EQ(stored.contents.events[0].id, "high");
    EXPECT_EQ(stored.contents.events[2].id, "pinned");
    EXPECT_TRUE(stored.contents.events[2].dismissed);
    EXPECT_FALSE(stored.contents.events[0].dismissed);

    EXPECT_EQ(run({"dismiss", "high"}).out, "Dismissed high.\n");
    EXPECT_EQ(run({"list"}).out, "No current incidents.\n");

    // Reseeded with two current incidents; clear dismisses both and stamps each with the clock's
    // current time.
    ASSERT_TRUE(EventsFile::save(eventsPath, {pinned, high}, {}, {}));
    EXPECT_EQ(run({"clear"}).out, "Dismissed 2 incidents.\n");
    stored = EventsFile::load(eventsPath);
    ASSERT_FALSE(stored.problem);
    for (const auto& event : stored.contents.events) {
        EXPECT_EQ(event.dismissedAt, now + 1min) << event.id;
    }
}

TEST_F(StoreCommandsTest, restoreBringsBackNamedIncidentsOrTheLastDismissal) {
    // restore needs either ids or --last, but not both; otherwise it exits with 2.
    EXPECT_EQ(run({"restore"}).code, 2);
    EXPECT_EQ(run({"restore", "gone", "--last"}).code, 2);
    const Result notDismissed = run({"restore", "high"});
    EXPECT_EQ(notDismissed.code, 1);
    EXPECT_EQ(notDismissed.err, "No dismissed current incident with id high\n");

    EXPECT_EQ(run({"restore", "gone"}).out, "Restored gone.\n");
    clock.set(now + 1min);
    // gone was restored first, so all three are current and clear dismisses all three at the same
    // moment; --last then restores every incident with that latest dismissal time, printed in
    // display order.
    EXPECT_EQ(run({"clear"}).out, "Dismissed 3 incidents.\n");
    const Result last = run({"restore", "--last"});
    ASSERT_EQ(last.code, 0) << last.err;
    EXPECT_EQ(last.out, "Restored high.\nRestored gone.\nRestored pinned.\n");
    const auto stored = EventsFile::load(eventsPath);
    ASSERT_FALSE(stored.problem);
    for (const auto& event : stored.contents.events) {
        EXPECT_FALSE(event.dismissed) << event.id;
    }
    // With nothing dismissed, --last exits with 1.
    const Result nothing = run({"restore", "--last"});
    EXPECT_EQ(nothing.code, 1);
    EXPECT_EQ(nothing.err, "Nothing to restore: no current incident is dismissed\n");
}

// Reading shows what decodes and says what did not; a change keeps the original beside first.
TEST_F(StoreCommandsTest, aDamagedFileIsReportedItsGoodRecordsUsedAndTheOriginalKept) {
    // Gives the second stored record a severity outside 0 to 3, so that record alone fails to
    // decode.
    Json spoiled = Json::parse(test::readFile(eventsPath));
    spoiled["events"][1]["breakdown"]["severity"] = 7;
    const std::string original = spoiled.dump();
    std::ofstream(eventsPath) << original;
    const std::string problem = eventsPath.string() +
                                " is damaged: 1 record could not be read and was left out "
                                "(events[1]: breakdown: \"severity\" must be an integer from 0 "
                                "to 3).";
    // Each reading command prints what it could decode, reports the damage on err and exits with
    // 1; the damaged file stays byte for byte as it was.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"list"}, {"history"}, {"show", "pinned"}}) {
        const Result result = run(args);
        EXPECT_EQ(result.code, 1) << args[0];
        EXPECT_EQ(result.err, problem + "\n") << args[0];
        EXPECT_NE(result.out.find("Hospital ransomware"), std::string::npos) << args[0];
    }
    EXPECT_EQ(test::readFile(eventsPath), original);

    // Only one readable record is still current, so clear reports one. Before rewriting, the
    // damaged original is copied beside the file with a suffix built from the clock's UTC time,
    // and afterwards list succeeds.
    const Result cleared = run({"clear"});
    EXPECT_EQ(cleared.code, 1);
    EXPECT_EQ(cleared.out, "Dismissed 1 incident.\n");
    const fs::path kept = eventsPath.string() + ".unreadable-20260301T120000Z";
    EXPECT_EQ(cleared.err, problem + " The original is kept as " + kept.string() + ".\n");
    EXPECT_EQ(test::readFile(kept), original);
    EXPECT_EQ(run({"list"}).code, 0);
}

// A full disk, made here with a limit on the size of the files this process writes.
TEST_F(StoreCommandsTest, aChangeThatCannotBeSavedIsAnErrorNotASuccess) {
    const std::string before = test::readFile(eventsPath);
    // Caps the file size at 256 bytes for this process only while run executes. SIGXFSZ is ignored
    // first, so an oversized write fails with File too large instead of ending the process. Both
    // settings are restored after run, in reverse order, so later writes work normally.
    const auto runOnAFullDisk = [&](const std::vector<std::string>& args) {
        rlimit unlimited{};
        ::getrlimit(RLIMIT_FSIZE, &unlimited);
        rlimit limited = unlimited;
        limited.rlim_cur = 256;
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::setrlimit(RLIMIT_FSIZE, &limited);
        const Result result = run(args);
        ::setrlimit(RLIMIT_FSIZE, &unlimited);
        std::signal(SIGXFSZ, previousHandler);
        return result;
    };
    // Each change fails with exit 1, prints nothing on out and leaves the events file unchanged.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"clear"}, {"dismiss", "pinned"}, {"dismiss", "--critical"}}) {
        const Result result = runOnAFullDisk(args);
        EXPECT_EQ(result.code, 1) << args.back();
        EXPECT_EQ(result.out, "") << args.back();
        EXPECT_EQ(result.err, "Could not save " + eventsPath.string() + ": File too large.\n");
    }
    EXPECT_EQ(test::readFile(eventsPath), before);
}

TEST_F(StoreCommandsTest, settingsPrintAndSetWithTypeChecks) {
    struct Case {
        std::vector<std::string> value; // key, value
        std::string printed;            // the line printed for a good value, else the error
        bool ok;
    };
    // Good values are echoed in their stored form, e.g. ' FR, DE,,' trimmed and with its empty
    // parts dropped to FR,DE; refusals exit 2 with a message naming the allowed values.
    const Case cases[] = {
        {{"homeCountry", "GB"}, "homeCountry GB\n", true},
        {{"alsoWatch", " FR, DE,,"}, "alsoWatch FR,DE\n", true},
        {{"alsoWatch", ""}, "alsoWatch \n", true},
        {{"notifyHigh", "false"}, "notifyHigh false\n", true},
        {{"scanIntervalMinutes", "5"}, "scanIntervalMinutes 5\n", true},
        {{"criticalReminderMinutes", "60"}, "criticalReminderMinutes 60\n", true},
        {{"criticalReminderMinutes", "0"},
         "criticalReminderMinutes takes 5 to 720 minutes in steps of 5, not \"0\"\n",
         false},
        {{"scanIntervalMinutes", "-5"},
         "scanIntervalMinutes takes 5 to 240 minutes in steps of 5, not \"-5\"\n",
         false},
        {{"scanIntervalMinutes", "100000"},
         "scanIntervalMinutes takes 5 to 240 minutes in steps of 5, not \"100000\"\n",
         false},
        {{"extraFeeds", "ftp://a.example/feed"},
         "extraFeeds: not an http or https feed address: \"ftp://a.example/feed\"\n",
         false},
        {{"extraFeeds", "https://a.example/feed,https://b.example/rss"},
         "extraFeeds https://a.example/feed,https://b.example/rss\n",
         true},
        {{"disabledSourceIDs", "hibp,cisa-kev"}, "disabledSourceIDs hibp,cisa-kev\n", true},
        {{"appearance", "dark"}, "appearance dark\n", true},
        {{"homeCountry", "XX"},
         "homeCountry: unknown country code \"XX\" (use a two-letter code such as AU or GB)\n",
         false},
        {{"alsoWatch", "FR,gb"},
         "alsoWatch: unknown country code \"gb\" (use a two-letter code such as AU or GB)\n",
         false},
        {{"notifyHigh", "yes"}, "notifyHigh takes true or false, not \"yes\"\n", false},
        {{"scanIntervalMinutes", "5.5"},
         "scanIntervalMinutes takes a whole number of minutes, not \"5.5\"\n",
         false},
        {{"appearance", "Dark"}, "appearance takes system, light or dark, not \"Dark\"\n", false},
        {{"colour", "red"},
         "Unknown setting \"colour\"; the settings are homeCountry, alsoWatch, startAtLogin, "
         "criticalReminderMinutes, scanIntervalMinutes, notifyHigh, disabledSourceIDs, "
         "extraFeeds, onboarded, soundOnCritical, appearance, symbolicIcon, watchTerms, "
         "quietHours, quietHoursStart, quietHoursEnd, soundInQuietHours\n",
         false},
    };
    for (const auto& c : cases) {
        // Reloaded before each case, so a refused value can be compared against the state just
        // before it; accepted values accumulate across cases.
        const Settings before = SettingsIO::loadFrom(folder);
        std::vector<std::string> args{"settings"};
        args.insert(args.end(), c.value.begin(), c.value.end());
        const Result result = run(args);
        EXPECT_EQ(result.code, c.ok ? 0 : 2) << c.value[0];
        EXPECT_EQ(c.ok ? result.out : result.err, c.printed);
        if (!c.ok) {
            EXPECT_EQ(SettingsIO::loadFrom(folder), before) << c.value[0];
        }
    }
    // alsoWatch ends up empty because the empty value came after FR,DE; extraFeeds holds the two
    // accepted addresses, since the ftp one was refused.
    const Settings saved = SettingsIO::loadFrom(folder);
    EXPECT_EQ(saved.homeCountry, "GB");
    EXPECT_TRUE(saved.alsoWatch.empty());
    EXPECT_FALSE(saved.notifyHigh);
    EXPECT_EQ(saved.extraFeeds.size(), 2u);

    const Result printed = run({"settings"});
    EXPECT_NE(printed.out.find("homeCountry              GB\n"), std::string::npos) << printed.out;
    EXPECT_NE(printed.out.find("disabledSourceIDs        hibp,cisa-kev\n"), std::string::npos);
    // A key without a value is a usage error.
    EXPECT_EQ(run({"settings", "notifyHigh"}).code, 2);
}

TEST_F(StoreCommandsTest, aBadSettingsValueCostsOnlyItsKeyAndTheFileIsKeptBesideBeforeAChange) {
    // scanIntervalMinutes is 30.0, not an integer, so only that key falls back to its default of
    // 15, while homeCountry GB is kept.
    const std::string original = R"({"homeCountry": "GB", "scanIntervalMinutes": 30.0})";
    data.write("Korvane/settings.json", original);
    const std::string refused =
        "settings.json: \"scanIntervalMinutes\" must be an integer, so its default is used.\n";

    // Reading keeps the good key, says why the other was refused, and writes nothing.
    const Result printed = run({"settings"});
    EXPECT_EQ(printed.code, 0);
    EXPECT_NE(printed.out.find("homeCountry              GB\n"), std::string::npos);
    EXPECT_NE(printed.out.find("scanIntervalMinutes      15\n"), std::string::npos);
    EXPECT_EQ(printed.err, refused);
    EXPECT_EQ(test::readFile(folder / "settings.json"), original);

    // A command that owns the folder keeps the file as it was before anything is saved.
    const Result cleared = run({"clear"});
    EXPECT_EQ(cleared.code, 0);
    const fs::path kept = folder / "settings.json.unreadable-20260301T120000Z";
    EXPECT_EQ(cleared.err, refused + "The file as it was is kept beside it as " +
                               kept.filename().string() + ".\n");
    EXPECT_EQ(test::readFile(kept), original);
    EXPECT_EQ(SettingsIO::loadFrom(folder).homeCountry, "GB");
    EXPECT_EQ(run({"settings", "notifyHigh", "false"}).err, "");
}

TEST_F(StoreCommandsTest, whileAnotherProcessOwnsTheFolderChangesAreRefusedAndReadsWork) {
    // up tells the parent that the child holds the lock; down keeps the child waiting until the
    // parent closes its end.
    int up[2];
    int down[2];
    ASSERT_EQ(::pipe(up), 0);
    ASSERT_EQ(::pipe(down), 0);
    const pid_t owner = ::fork();
    // The child takes the lock, writes one byte, then blocks on read until end of file; _exit
    // skips the test framework's exit handling in the forked copy, and a failure to lock exits
    // with 1.
    if (owner == 0) {
        ::close(up[0]);
        ::close(down[1]);
        try {
            InstanceLock lock(folder);
            char byte = 1;
            [[maybe_unused]] auto n = ::write(up[1], &byte, 1);
            n = ::read(down[0], &byte, 1);
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    ::close(up[1]);
    ::close(down[0]);
    char byte = 0;
    // Waiting for the byte makes sure the lock is held before any command runs.
    ASSERT_EQ(::read(up[0], &byte, 1), 1);

    const std::string eventsBefore = test::readFile(eventsPath);
    const std::string message =
        "KorvaneDock is already running (pid " + std::to_string(owner) + ")\n";
    // Every change is refused with exit 1 and the child's pid; the events file stays unchanged and
    // no settings file is created, while list and show can still read.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"dismiss", "pinned"},
                                                 {"dismiss", "--critical"},
                                                 {"clear"},
                                                 {"settings", "notifyHigh", "false"}}) {
        const Result result = run(args);
        EXPECT_EQ(result.code, 1) << args[0];
        EXPECT_EQ(result.err, message);
    }
    EXPECT_EQ(test::readFile(eventsPath), eventsBefore);
    EXPECT_FALSE(fs::exists(folder / "settings.json"));
    EXPECT_EQ(run({"list"}).code, 0);
    EXPECT_EQ(run({"show", "pinned"}).code, 0);

    ::close(down[1]);
    ::waitpid(owner, nullptr, 0);
    // After down is closed, the child's read returns and the child exits; once waitpid returns,
    // the lock is released and this dismiss succeeds.
    EXPECT_EQ(run({"dismiss", "pinned"}).code, 0);
}

TEST_F(StoreCommandsTest, theNumbersOfTheLastListingNameIncidents) {
    // Numbers come from the most recent text listing, so before any listing there is nothing to
    // number.
    const Result early = run({"show", "1"});
    EXPECT_EQ(early.code, 1);
    EXPECT_NE(early.err.find("No numbered list yet"), std::string::npos) << early.err;
    // An argument that names another command is an argument, never that command.
    EXPECT_EQ(run({"dismiss", "clear"}).err, "No current incident with id clear\n");
    EXPECT_EQ(run({"history", "clear"}).out, "No matches.\n");

    const Result list = run({"list"});
    EXPECT_TRUE(list.out.starts_with("1  Critical")) << list.out;
    EXPECT_NE(list.out.find("\n2  High"), std::string::npos) << list.out;
    EXPECT_NE(run({"show", "2"}).out.find("Bank breach"), std::string::npos);
    // A text history replaces the list's numbering, and the JSON listing leaves that numbering as
    // it was, so 1 still names the phishing incident.
    run({"history", "phishing"}); // the numbers now follow the history
    EXPECT_NE(run({"show", "1"}).out.find("Old phishing wave"), std::string::npos);
    run({"list", "--json"}); // JSON carries the ids and leaves the numbers alone
    EXPECT_NE(run({"show", "1"}).out.find("Old phishing wave"), std::string::npos);

    run({"list"});
    // Both 0 and 3 fall outside a list of 2.
    for (const std::string bad : {"0", "3"}) {
        const Result outside = run({"show", bad});
        EXPECT_EQ(outside.code, 1);
        EXPECT_EQ(outside.err, "No incident numbered " + bad + " in the last list (it had 2)\n");
    }
    // Arguments are handled one by one: 2 and pinned are dismissed, 9 is reported, and that one
    // failure makes the exit code 1.
    const Result dismissed = run({"dismiss", "2", "9", "pinned"});
    EXPECT_EQ(dismissed.code, 1);
    EXPECT_EQ(dismissed.out, "Dismissed high.\nDismissed pinned.\n");
    EXPECT_EQ(dismissed.err, "No incident numbered 9 in the last list (it had 2)\n");
    EXPECT_EQ(run({"list"}).out, "No current incidents.\n");
}
