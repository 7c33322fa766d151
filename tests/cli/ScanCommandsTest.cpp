/*
 * Runs the scan, list, history, show and watch commands against feeds served by a loopback server,
 * both in-process through runCli and as the real binary in a child process. The fixture writes a
 * rule set and sources.json into a bundle inside a temporary data folder and exports that folder
 * and bundle through the environment, so the child and the in-process commands see the same files.
 * In-process runs use a manual clock set to now, while watch tests move now to the real second
 * before configure() so feed dates are fresh for the child. WatchProcess reads the child's
 * standard output line by line and ends it by signal.
 */
#include "Cli.hpp"

#include "forward/ForwardingFile.hpp"
#include "model/RecordJson.hpp"
#include "runtime/Clock.hpp"
#include "runtime/InstanceLock.hpp"
#include "store/Composition.hpp"
#include "store/EventsFile.hpp"

#include "LoopbackServer.hpp"
#include "TestFeeds.hpp"
#include "TestSupport.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace korvane;
using namespace std::chrono_literals;
using korvane::test::FeedItem;
using korvane::test::LoopbackServer;
using korvane::test::ScopedEnv;
using korvane::test::TempDir;
namespace fs = std::filesystem;

namespace {

// RFC 822, as feeds date their items.
std::string feedDate(TimePoint time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
    return text;
}

struct Result {
    int code;
    std::string out;
    std::string err;
};

// A bundle whose sources are served on loopback, and a rule set in which ransomware alone is
// Critical and an outage Medium, so severities do not depend on the shipped content.
class ScanCommandsTest : public ::testing::Test {
protected:
    TempDir data;
    // The bundle sits inside the data folder, so one TempDir removes everything at the end.
    const fs::path bundlePath = data.path() / "Korvane_KorvaneCore.bundle";
    // The in-process commands get these folders explicitly; the watch child reads them from its
    // environment, as the real program does.
    const Composition::Environment environment{data.path().string(), std::nullopt,
                                               bundlePath.string(), ""};
    // These stay set for the life of the fixture, and a spawned watch child inherits them through
    // environ.
    ScopedEnv xdg{"XDG_DATA_HOME", data.path().string()};
    ScopedEnv bundle{"KORVANE_BUNDLE", bundlePath.string()};
    // Resolved once from the same environment the in-process commands use, so tests can look for
    // events.json, the lock and forwarding files where the commands write them.
    const fs::path folder = Composition::dataFolder(environment);
    LoopbackServer server;
    // The time the in-process scans run at; the watch child runs on the real clock.
    TimePoint now = utcTime(2026, 3, 1, 12, 0, 0);
    ManualClock clock{now};

    static constexpr const char* ransomware = "LockBit ransomware attack hits regional hospital";
    static constexpr const char* outage = "Payment outage at cloud provider";

    // Requests answered by the news feed and the search, the sources that do not wait.
    std::atomic<int> served = 0;

    void SetUp() override {
        Json rules = Json::parse(test::readFile(test::fixture("rules/valid.json")));
        // Index 0 is the ransomware type and index 2 the one made to match "outage", giving the
        // Critical and Medium severities the tests expect.
        rules["eventTypes"][0]["base"] = 85;
        rules["eventTypes"][2]["base"] = 50;
        rules["eventTypes"][2]["any"] = {"outage"};
        data.write("Korvane_KorvaneCore.bundle/Resources/config/rules.json", rules.dump());
        // Registered for every test, but reached only when configure() names them as extra feeds;
        // /stuck.xml never answers and /slow.xml answers with an empty feed after half a second.
        server.hang("/stuck.xml");
        server.serveAfter("/slow.xml", 500ms, test::rssFeed({}));
    }

    void serve(const std::string& path, const std::string& feed) {
        // The feed is captured by value, since the handler runs on server threads after this call
        // has returned.
        server.handle(path, [this, feed](const httplib::Request&, httplib::Response& response) {
            response.set_content(feed, "application/rss+xml");
            ++served;
        });
    }

    // Serves the news feed and the search with items dated from now, and writes sources.json
    // with both and the named further feeds.
    void configure(const std::vector<std::pair<std::string, std::string>>& extraFeeds = {}) {
        serve("/news.xml", test::rssFeed({{ransomware, "https://news.example/lockbit", "lockbit",
                                           feedDate(now - 1h), "Surgeries"}}));
        // The search result's title carries a publisher suffix and its source is on
        // publisherAllowlist, so the outage item is kept.
        FeedItem result{std::string(outage) + " - Example Wire", "https://wire.example/outage",
                        "outage", feedDate(now - 2h)};
        result.source = "Example Wire";
        result.sourceURL = "https://wire.example";
        serve("/rss/search", test::rssFeed({result}));

        // The second source has no URL; its query reaches /rss/search because the googleNews
        // endpoint below is the loopback origin.
        Json sources = Json::array({
            {{"id", "news"},
             {"name", "Security News"},
             {"type", "rss"},
             {"url", server.url("/news.xml")},
             {"tier", "official"},
             {"official", true}},
            {{"id", "gn"}, {"name", "Google News"}, {"type", "googlenews"}, {"query", "outage"}},
        });
        // Each extra feed uses its path as its id, so ids stay distinct as long as the paths do.
        for (const auto& [name, path] : extraFeeds) {
            sources.push_back(
                {{"id", path}, {"name", name}, {"type", "rss"}, {"url", server.url(path)}});
        }
        const Json config = {
            {"publisherAllowlist", {"Example Wire"}},
            {"endpoints", {{"googleNews", server.origin()}, {"epss", server.origin()}}},
            {"sources", sources}};
        data.write("Korvane_KorvaneCore.bundle/Resources/config/sources.json", config.dump());
    }

    Result run(const std::vector<std::string>& args, bool colour = false,
               std::size_t columns = 200) {
        std::ostringstream out;
        std::ostringstream err;
        CliContext context{out, err, clock};
        context.colour = colour;
        // Colour and terminal are switched together, so a coloured run also gets the one-line
        // progress display.
        context.terminal = colour;
        context.columns = columns;
        context.environment = environment;
        context.raceSeconds = 1;
        const int code = runCli(args, context);
        return {code, out.str(), err.str()};
    }
};

} // namespace

// The stuck feed times out while the other two report one item each; status rows come in source
// order, then a blank line, then the incidents.
TEST_F(ScanCommandsTest, scanPrintsEachSourceThenTheScoredIncidentsWhileAHangingSourceTimesOut) {
    configure({{"Stuck Feed", "/stuck.xml"}});
    const Result result = run({"scan"});
    ASSERT_EQ(result.code, 0) << result.err;
    const std::string statuses = "ok      Security News  1 item\n"
                                 "ok      Google News    1 item\n"
                                 "failed  Stuck Feed     Timed out after 20s\n\n";
    ASSERT_EQ(result.out.substr(0, statuses.size()), statuses) << result.out;

    // The incidents are stored, and printed exactly as list prints them but for its row numbers.
    const std::string incidents = result.out.substr(statuses.size());
    // Prefixing "1  " and "2  " to the two incident lines must give list's output exactly, which
    // also proves the scan stored both incidents.
    EXPECT_EQ("1  " + incidents.substr(0, incidents.find('\n') + 1) + "2  " +
                  incidents.substr(incidents.find('\n') + 1),
              run({"list"}).out);
    std::istringstream lines(incidents);
    std::string first;
    std::string second;
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_TRUE(first.starts_with("Critical")) << first;
    EXPECT_NE(first.find(ransomware), std::string::npos) << first;
    EXPECT_NE(first.find("Security News"), std::string::npos) << first;
    EXPECT_TRUE(second.starts_with("Medium")) << second;
    EXPECT_NE(second.find(outage), std::string::npos) << second;
    // No progress line appears when the output is not a terminal.
    EXPECT_EQ(result.out.find("Scanning"), std::string::npos);
}

TEST_F(ScanCommandsTest, onATerminalOneLineShowsTheSourcesDoneAndTheOnesStillFetching) {
    configure({{"Slow Feed", "/slow.xml"}});
    struct Case {
        std::size_t columns;
        std::string line;
    };
    // At 40 columns the waiting list is cut to fit and ends in an ellipsis. The slow feed's
    // half-second delay keeps it pending long enough for this line to be drawn.
    const Case cases[] = {
        {200, "Scanning… 2/3 sources — waiting for: Slow Feed"},
        {40, "Scanning… 2/3 sources — waiting for: S…"},
    };
    for (const auto& c : cases) {
        const Result result = run({"scan"}, true, c.columns);
        ASSERT_EQ(result.code, 0) << result.err;
        // Each redraw starts with a carriage return and an erase-line sequence and ends with a
        // carriage return, so the next redraw overwrites it.
        EXPECT_NE(result.out.find("\r\x1b[2K" + c.line + "\r"), std::string::npos) << result.out;
        // Erased before the results, which start on a clean line.
        EXPECT_NE(result.out.find("3/3 sources\r\x1b[2K\x1b[32mok\x1b[0m      Security News"),
                  std::string::npos)
            << result.out;
    }
}

TEST_F(ScanCommandsTest, scanJsonHoldsTheStatusesAndTheCurrentIncidents) {
    configure();
    // Colour is on, yet the output must still parse as JSON.
    const Result result = run({"scan", "--json"}, true);
    ASSERT_EQ(result.code, 0) << result.err;
    const Json json = Json::parse(result.out);
    ASSERT_EQ(json.size(), 2u);
    std::vector<SourceStatus> statuses;
    for (const Json& status : json.at("statuses")) {
        statuses.push_back(RecordJson::statusFromJson(status));
    }
    // Both statuses carry the manual clock's time and an item count of 1, and no error.
    EXPECT_EQ(statuses, (std::vector<SourceStatus>{
                            {"news", "Security News", true, std::nullopt, now, 1},
                            {"gn", "Google News", true, std::nullopt, now, 1},
                        }));
    const auto stored = EventsFile::load(folder / "events.json");
    ASSERT_FALSE(stored.problem);
    ASSERT_EQ(stored.contents.events.size(), 2u);
    // The incidents printed in the JSON are exactly those saved in events.json.
    EXPECT_EQ(RecordJson::eventsFromJson(json.at("events")), stored.contents.events);
}

// A folder where events.json belongs: the scan is shown, but it cannot be kept, and says so.
TEST_F(ScanCommandsTest, aScanThatCannotBeSavedEndsWithAnError) {
    configure();
    const fs::path eventsPath = folder / "events.json";
    // Creating a subfolder inside makes events.json a directory, so both saving and reading it
    // fail.
    fs::create_directories(eventsPath / "in-the-way");
    const Result result = run({"scan"});
    // The scan is still printed, but the failed save makes the exit code 1 and adds two error
    // lines, one for the save and one for the unreadable file.
    EXPECT_EQ(result.code, 1);
    EXPECT_NE(result.out.find(ransomware), std::string::npos) << result.out;
    EXPECT_EQ(result.err, "Could not save " + eventsPath.string() + ": Is a directory.\n" +
                              eventsPath.string() +
                              " could not be read (Is a directory), so the incidents saved in it "
                              "are not shown.\n");
}

TEST_F(ScanCommandsTest, scanAndWatchAreRefusedWhileAnotherOwnerHoldsTheFolder) {
    configure();
    {
        // The lock is held by this same process, so the refusal names this test's own pid.
        const InstanceLock owner(folder, "korvane watch");
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"scan"}, {"scan", "--json"}, {"watch"}}) {
            const Result result = run(args);
            EXPECT_EQ(result.code, 1) << args.back();
            EXPECT_EQ(result.err, "korvane watch is already running (pid " +
                                      std::to_string(::getpid()) + ")\n");
            EXPECT_EQ(result.out, "");
        }
        // Refused commands write nothing, not even an empty events file.
        EXPECT_FALSE(fs::exists(folder / "events.json"));
    }
    // A command records itself as the owner, for the refusals of others.
    ASSERT_EQ(run({"scan"}).code, 0);
    // Once the scope has released the lock, a scan takes it and the lock file holds its pid and
    // command name on two lines.
    EXPECT_EQ(test::readFile(folder / InstanceLock::fileName),
              std::to_string(::getpid()) + "\nkorvane scan\n");
}

TEST_F(ScanCommandsTest, aBrokenSourceListInTheBundleFailsTheScanWithTheReason) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"{", "sources.json in the resource bundle is not valid JSON (at byte 2)"},
        {R"({"publisherAllowlist": [], "sources": {}})",
         "sources.json in the resource bundle: \"sources\" must be an array of objects"},
    };
    // Each case writes over the previous sources.json; the scan fails before writing events.json,
    // which the check after the loop confirms.
    for (const auto& [text, reason] : cases) {
        data.write("Korvane_KorvaneCore.bundle/Resources/config/sources.json", text);
        const Result result = run({"scan"});
        EXPECT_EQ(result.code, 1) << text;
        EXPECT_EQ(result.err, "korvane scan: " + reason + "\n");
        EXPECT_EQ(result.out, "");
    }
    EXPECT_FALSE(fs::exists(folder / "events.json"));
}

TEST_F(ScanCommandsTest, controlCharactersFromASourceNeverReachWhatTheCommandsPrint) {
    // References to controls in a feed's HTML text, and bidirectional controls as characters.
    serve("/evil.xml", test::rssFeed({{"Ransomware &#27;[2J&#27;]0;owned&#7; strikes &#x202E;pro"
                                       "\u2066Evilcorp&#x9b;31m Logistics",
                                       "https://evil.example/\u202e", "evil", feedDate(now - 1h),
                                       "Surgeries &#27;[H&#13;&#10;forged line"}}));
    configure({{"Evil Feed", "/evil.xml"}});
    ASSERT_EQ(run({"scan"}).code, 0);
    const Json events = Json::parse(run({"list", "--json"}).out);
    // The show commands are added per incident id below, so every way the headline can be printed
    // is covered.
    std::vector<std::vector<std::string>> commands = {
        {"scan"}, {"list"}, {"list", "--all"}, {"history"}, {"history", "evilcorp"}};
    for (const Json& event : events) {
        commands.push_back({"show", event.at("id").get<std::string>()});
    }
    for (const auto& args : commands) {
        const Result result = run(args);
        EXPECT_EQ(result.code, 0) << args[0] << ": " << result.err;
        EXPECT_EQ(test::controlAt(result.out, true), std::nullopt) << args[0] << ":\n"
                                                                   << result.out;
    }
    // The printable text between the controls survives in order, and only the controls themselves
    // are removed.
    EXPECT_NE(run({"history"}).out.find("Ransomware [2J]0;owned strikes proEvilcorp31m Logistics"),
              std::string::npos);
}

// The real korvane binary in a child process, its standard output read line by line.
class WatchProcess {
public:
    // The read end is close-on-exec so the child does not inherit it; dup2 onto standard output
    // gives the child a copy without that flag.
    WatchProcess() {
        int pipeEnds[2];
        EXPECT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        // posix_spawn does not search PATH, so KORVANE_CLI must expand to a path to the binary;
        // the arrays are writable because argv takes char*.
        char program[] = KORVANE_CLI;
        char command[] = "watch";
        char* argv[] = {program, command, nullptr};
        EXPECT_EQ(posix_spawn(&m_pid, program, &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeEnds[1]);
        m_out = pipeEnds[0];
    }
    ~WatchProcess() {
        // A process already reaped by wait() has m_pid set to -1 and is not killed again.
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        ::close(m_out);
    }

    // The next line, or absent at the end of the output or after 20 s without one.
    std::optional<std::string> line() {
        // Partial data stays in m_buffer until a newline arrives, so a line split across reads is
        // returned whole.
        while (m_buffer.find('\n') == std::string::npos) {
            pollfd wait{m_out, POLLIN, 0};
            char chunk[4096];
            // Each poll waits up to 20 s; a timeout or error ends the line, and so does a zero
            // read at end of file, which drops any unterminated text left in the buffer.
            if (::poll(&wait, 1, 20'000) != 1) {
                return std::nullopt;
            }
            const ssize_t n = ::read(m_out, chunk, sizeof chunk);
            if (n <= 0) {
                return std::nullopt;
            }
            m_buffer.append(chunk, size_t(n));
        }
        const size_t end = m_buffer.find('\n');
        std::string text = m_buffer.substr(0, end);
        m_buffer.erase(0, end + 1);
        return text;
    }
    // Every line up to one that contains text, that line included.
    std::vector<std::string> linesThrough(const std::string& text) {
        std::vector<std::string> lines;
        // If the output ends or stalls first, every line read so far is returned, so callers check
        // the size or last line.
        while (auto next = line()) {
            lines.push_back(*next);
            if (next->find(text) != std::string::npos) {
                break;
            }
        }
        return lines;
    }
    void signal(int number) { ::kill(m_pid, number); }
    // The exit status, or -1 when it did not end normally.
    int wait() {
        int status = 0;
        ::waitpid(std::exchange(m_pid, -1), &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_buffer;
};

TEST_F(ScanCommandsTest, watchPrintsNotificationsAndScansAndStopsCleanlyOnASignal) {
    // The child reads the real clock.
    now = floorToSecond(std::chrono::system_clock::now());
    configure();
    const std::regex scanned(
        R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d  scanned: 2 ok, 0 failed; 2 incidents)");
    // Both signals must give the same clean stop; events.json is removed before each pass so the
    // second child raises the incidents again.
    for (const int number : {SIGTERM, SIGINT}) {
        fs::remove(folder / "events.json");
        WatchProcess watch;
        const std::vector<std::string> lines = watch.linesThrough("scanned:");
        // Banner, a single notification and the scan summary: only the Critical ransomware item is
        // announced, not the Medium outage.
        ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
        EXPECT_EQ(lines[0], "Watching: a scan every 15 min; Ctrl-C stops.");
        EXPECT_TRUE(lines[1].starts_with(std::string("Critical: ") + ransomware + " — "))
            << lines[1];
        EXPECT_TRUE(std::regex_match(lines[2], scanned)) << lines[2];

        watch.signal(number);
        EXPECT_EQ(watch.line(), "Stopped.");
        // No output follows "Stopped." before the pipe closes.
        EXPECT_EQ(watch.line(), std::nullopt);
        EXPECT_EQ(watch.wait(), 0) << number;
        // The state is saved and the folder free again.
        const auto stored = EventsFile::load(folder / "events.json");
        ASSERT_FALSE(stored.problem);
        EXPECT_EQ(stored.contents.events.size(), 2u);
        // Taking the lock without a throw shows the child released the folder.
        EXPECT_NO_THROW(InstanceLock{folder});
    }
}

TEST_F(ScanCommandsTest, watchPrintsAStoredHeadlineWithoutItsControlCharacters) {
    now = floorToSecond(std::chrono::system_clock::now());
    configure();
    // Written by an older version, not yet announced.
    CyberEvent forged;
    forged.id = "forged";
    // Holds an OSC title sequence with escape and bell, then CR LF followed by text that would
    // look like a separate notification.
    forged.headline = "Hospital \x1b]0;owned\x07"
                      "breach\r\nCritical: forged";
    forged.url = "https://example.com/forged";
    forged.firstSeen = forged.lastUpdated = forged.raisedAt = now - 10min;
    forged.breakdown.severity = Severity::critical;
    // Saved as Critical and ten minutes old, so watch announces it as a stored, not yet announced
    // incident.
    ASSERT_TRUE(EventsFile::save(folder / "events.json", {forged}, {}, {}));

    WatchProcess watch;
    const std::vector<std::string> lines = watch.linesThrough("scanned:");
    const auto printed = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("Hospital") != std::string::npos;
    });
    ASSERT_NE(printed, lines.end()) << ::testing::PrintToString(lines);
    // Escape and bell become U+FFFD and the CR LF pair becomes two spaces, so the forged text
    // stays inside one line.
    EXPECT_TRUE(
        printed->starts_with("Critical: Hospital \uFFFD]0;owned\uFFFDbreach  Critical: forged"))
        << *printed;
    watch.signal(SIGTERM);
    EXPECT_EQ(watch.wait(), 0);
}

TEST_F(ScanCommandsTest, aScanEndsOnlyOnceItsForwardsAreDelivered) {
    configure();
    server.receive("/hook");
    server.receive("/refusing", {404});
    ForwardTarget hook;
    hook.url = server.url("/hook");
    // Low lets both incidents through to both targets, giving four deliveries.
    hook.minimum = Severity::low;
    ForwardTarget refusing = hook;
    refusing.url = server.url("/refusing");
    ASSERT_TRUE(ForwardingFile::save(folder, {hook, refusing}));

    const Result result = run({"scan", "--json"});
    EXPECT_EQ(result.code, 0);
    EXPECT_NO_THROW(Json::parse(result.out));
    // Both incidents reached both targets before the command returned.
    EXPECT_EQ(server.received().size(), 4u);
    // The URL in the message is shortened with an ellipsis; the line appears once per incident
    // sent to the refusing target.
    const std::string failure =
        "Forwarding to " + server.origin() + "/ref… failed: HTTP 404 from 127.0.0.1\n";
    EXPECT_EQ(result.err, failure + failure);
}

TEST_F(ScanCommandsTest, watchForwardsEachRaisedIncidentAndReportsAFailingTarget) {
    now = floorToSecond(std::chrono::system_clock::now());
    configure();
    server.receive("/hook");
    server.receive("/refusing", {404});
    ForwardTarget hook;
    hook.url = server.url("/hook");
    // The hook takes only Critical, the refusing target Medium and up: one delivery to the hook
    // and two refused ones, three in all, which waitForReceived awaits before stopping.
    hook.minimum = Severity::critical;
    ForwardTarget refusing;
    refusing.url = server.url("/refusing");
    refusing.minimum = Severity::medium;
    ASSERT_TRUE(ForwardingFile::save(folder, {hook, refusing}));

    WatchProcess watch;
    const std::vector<std::string> lines = watch.linesThrough("Forwarding to");
    EXPECT_EQ(lines.back(),
              "Forwarding to " + server.origin() + "/ref… failed: HTTP 404 from 127.0.0.1")
        << ::testing::PrintToString(lines);
    ASSERT_TRUE(server.waitForReceived(3));
    watch.signal(SIGTERM);
    EXPECT_EQ(watch.linesThrough("Stopped.").back(), "Stopped.");
    EXPECT_EQ(watch.wait(), 0);

    std::vector<std::string> hookHeadlines;
    for (const auto& request : server.received()) {
        if (request.path == "/hook") {
            hookHeadlines.push_back(RecordJson::eventFromJson(Json::parse(request.body)).headline);
        }
    }
    EXPECT_EQ(hookHeadlines, std::vector<std::string>{ransomware});
    // The refusal is also kept in the forwarding file, on the second target.
    EXPECT_EQ(ForwardingFile::read(folder).targets[1].lastError, "HTTP 404 from 127.0.0.1");
}

TEST_F(ScanCommandsTest, aSignalDuringAScanEndsItEarlyAndStillSavesIt) {
    now = floorToSecond(std::chrono::system_clock::now());
    configure({{"Stuck Feed", "/stuck.xml"}});
    WatchProcess watch;
    EXPECT_EQ(watch.line(), "Watching: a scan every 15 min; Ctrl-C stops.");
    // Stopped once the others have answered; the stuck feed would hold the scan for 20 s.
    for (int tries = 0; served < 2 && tries < 1000; ++tries) {
        std::this_thread::sleep_for(10ms);
    }
    std::this_thread::sleep_for(200ms);
    watch.signal(SIGTERM);
    const std::vector<std::string> lines = watch.linesThrough("Stopped.");
    ASSERT_GE(lines.size(), 2u);
    // The scan ends early with the stuck feed counted as failed, and its summary is the line just
    // before "Stopped.".
    EXPECT_NE(lines[lines.size() - 2].find("scanned: 2 ok, 1 failed; 2 incidents"),
              std::string::npos)
        << ::testing::PrintToString(lines);
    EXPECT_EQ(watch.wait(), 0);
    const auto stored = EventsFile::load(folder / "events.json");
    ASSERT_FALSE(stored.problem);
    EXPECT_EQ(stored.contents.events.size(), 2u);
}
