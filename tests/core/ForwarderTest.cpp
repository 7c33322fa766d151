/*
 * Drives Forwarder end to end against a LoopbackServer. A ManualExecutor supplies both the
 * executor and the clock, so deliveries travel over real sockets, while their results and delayed
 * saves run only when the test waits for a post or advances time. Each test opens a Forwarder over
 * a temporary data folder, adds targets, and forwards incidents or sends test messages. It then
 * inspects three things: what the server received, the DeliveryResults collected on the main
 * thread, and the targets that ForwardingFile reads back. The last test connects an EventStore
 * scan to the forwarder through its notify decision.
 */
#include "forward/Forwarder.hpp"

#include "forward/ForwardingFile.hpp"
#include "model/RecordJson.hpp"
#include "pipeline/Pipeline.hpp"
#include "runtime/ManualExecutor.hpp"
#include "store/EventStore.hpp"

#include "LoopbackServer.hpp"
#include "TestSupport.hpp"

#include <gtest/gtest.h>

using namespace korvane;
using namespace std::chrono_literals;
using korvane::test::LoopbackServer;
using korvane::test::TempDir;

namespace {

const TimePoint t0 = utcTime(2026, 3, 1, 10);

// The headline is "Incident " plus the id and the why-line is "Why " plus the id. The first test
// relies on this to pair each ntfy title with its body.
CyberEvent incident(const std::string& id, Severity severity) {
    CyberEvent event;
    event.id = id;
    event.headline = "Incident " + id;
    event.url = "https://news.example/" + id;
    event.firstSeen = event.lastUpdated = event.raisedAt = t0;
    event.breakdown.severity = severity;
    event.breakdown.whyLine = "Why " + id;
    return event;
}

class ForwarderTest : public ::testing::Test {
protected:
    TempDir data;
    ManualExecutor executor{t0};
    LoopbackServer server;
    std::vector<DeliveryResult> results;

    // The Options give retry delays of 10 ms and 20 ms, which keep retries quick in tests. Every
    // DeliveryResult emitted by delivered() is appended to results, and the returned Connection is
    // stored in the connection member.
    std::unique_ptr<Forwarder> open() {
        auto forwarder = std::make_unique<Forwarder>(data.path(), executor, executor.clock(),
                                                     Forwarder::Options{{10ms, 20ms}, 5});
        connection = forwarder->delivered().connect(
            [this](const DeliveryResult& result) { results.push_back(result); });
        return forwarder;
    }

    // Applies the results of n deliveries on the main thread.
    void awaitResults(std::size_t n) {
        // waitForPost runs work posted back to the main thread, which is where delivered results
        // arrive. If it returns false, ASSERT_TRUE fails the test and returns from this function,
        // so the loop cannot spin forever.
        while (results.size() < n) {
            ASSERT_TRUE(executor.waitForPost());
        }
    }

    // Finds a target by its full loopback URL. Throwing instead of returning some default keeps a
    // wrong path from passing silently.
    const ForwardTarget& target(const Forwarder& forwarder, const std::string& path) {
        for (const auto& target : forwarder.targets()) {
            if (target.url == server.url(path)) {
                return target;
            }
        }
        throw std::runtime_error("no target " + path);
    }

    // Declared last, so it is destroyed first, before the results vector that its slot writes
    // into.
    Connection connection;
};

} // namespace

TEST_F(ForwarderTest, eachTargetGetsTheIncidentsFromItsMinimumOnInTheFormItExpects) {
    server.receive("/ntfy/alerts");
    server.receive("/hook");
    auto forwarder = open();
    // ntfy takes high and above. The webhook, added with its default kind, takes only critical.
    ASSERT_EQ(forwarder->add(server.url("/ntfy/alerts"), Severity::high, ForwardKind::ntfy),
              std::nullopt);
    ASSERT_EQ(forwarder->add(server.url("/hook"), Severity::critical), std::nullopt);

    forwarder->forward(incident("medium", Severity::medium));
    forwarder->forward(incident("high", Severity::high));
    forwarder->forward(incident("critical", Severity::critical));
    // Medium reaches no target, high goes to ntfy, and critical goes to both, which makes three
    // deliveries.
    awaitResults(3);

    const auto received = server.received();
    std::vector<std::string> ntfyTitles;
    std::vector<std::string> hookIDs;
    for (const auto& request : received) {
        if (request.path == "/ntfy/alerts") {
            // The server records header names in lower case.
            ntfyTitles.push_back(request.headers.at("title"));
            // substr(9) drops the nine-character prefix "Incident ", so each body must be the
            // why-line with the same id.
            EXPECT_EQ(request.body, "Why " + request.headers.at("title").substr(9));
        } else {
            hookIDs.push_back(RecordJson::eventFromJson(Json::parse(request.body)).id);
        }
    }
    EXPECT_EQ(ntfyTitles, (std::vector<std::string>{"Incident high", "Incident critical"}));
    EXPECT_EQ(hookIDs, std::vector<std::string>{"critical"});

    for (const auto& result : results) {
        EXPECT_FALSE(result.error) << *result.error;
    }
    EXPECT_EQ(target(*forwarder, "/hook").lastSentAt, t0);
    // The results are saved together, a moment later.
    EXPECT_NE(ForwardingFile::read(data.path()).targets, forwarder->targets());
    executor.advance(Forwarder::resultSaveDelay);
    EXPECT_EQ(ForwardingFile::read(data.path()).targets, forwarder->targets());
}

TEST_F(ForwarderTest, aFailingTargetIsRetriedTwiceThenShowsItsErrorWithoutHoldingUpOthers) {
    // The status lists are used in order for successive requests, so /flaky fails with 500 once
    // and then succeeds.
    server.receive("/down", {503});
    server.receive("/gone", {404});
    server.receive("/flaky", {500, 200});
    auto forwarder = open();
    for (const char* path : {"/down", "/gone", "/flaky"}) {
        ASSERT_EQ(forwarder->add(server.url(path), Severity::low), std::nullopt);
    }
    forwarder->forward(incident("one", Severity::low));
    awaitResults(3);

    std::map<std::string, int> attempts;
    for (const auto& request : server.received()) {
        ++attempts[request.path];
    }
    // 503 and 500 are retried, up to three attempts in all, while 404 is tried once. /flaky stops
    // at its first success.
    EXPECT_EQ(attempts, (std::map<std::string, int>{{"/down", 3}, {"/flaky", 2}, {"/gone", 1}}));
    EXPECT_EQ(target(*forwarder, "/down").lastError, "HTTP 503 from 127.0.0.1");
    EXPECT_EQ(target(*forwarder, "/down").lastErrorAt, t0);
    EXPECT_EQ(target(*forwarder, "/gone").lastError, "HTTP 404 from 127.0.0.1");
    EXPECT_FALSE(target(*forwarder, "/flaky").lastError);
    // The error survives a restart, for the settings window and `forward list`.
    const std::vector<ForwardTarget> shown = forwarder->targets();
    // Destroying the Forwarder writes pending results without waiting for resultSaveDelay, so the
    // error survives the restart.
    forwarder.reset();
    EXPECT_EQ(ForwardingFile::read(data.path()).targets, shown);
}

TEST_F(ForwarderTest, aTestIsTriedOnceAndASuccessClearsTheLastError) {
    server.receive("/hook", {500, 200});
    auto forwarder = open();
    ASSERT_EQ(forwarder->add(server.url("/hook"), Severity::medium), std::nullopt);

    // A test send makes a single attempt even when it gets 500, and still records the error on the
    // target.
    forwarder->sendTest(server.url("/hook"));
    awaitResults(1);
    EXPECT_TRUE(results[0].test);
    EXPECT_EQ(server.received().size(), 1u);
    EXPECT_EQ(target(*forwarder, "/hook").lastError, "HTTP 500 from 127.0.0.1");
    const CyberEvent sent = RecordJson::eventFromJson(Json::parse(server.received()[0].body));
    // The test incident carries the target's minimum severity, medium here.
    EXPECT_EQ(sent.severity(), Severity::medium);

    // Only the clock moves, so lastSentAt can show the time of the second send.
    executor.clock().advance(1min);
    forwarder->sendTest(server.url("/hook"));
    awaitResults(2);
    EXPECT_FALSE(target(*forwarder, "/hook").lastError);
    EXPECT_EQ(target(*forwarder, "/hook").lastSentAt, t0 + 1min);
}

TEST_F(ForwarderTest, editsAreSavedOrRefusedWithAReason) {
    auto forwarder = open();
    // Each refusal comes back as a reason string, and std::nullopt means the edit was accepted.
    EXPECT_EQ(forwarder->add("ftp://x.example/a", Severity::high), "Not an http or https address");
    EXPECT_EQ(forwarder->add("https://ntfy.sh/topic", Severity::high), std::nullopt);
    EXPECT_EQ(forwarder->add("https://ntfy.sh/topic", Severity::low),
              "Already a forwarding target");
    EXPECT_EQ(forwarder->add("https://hooks.example/x", Severity::low), std::nullopt);
    EXPECT_EQ(forwarder->setMinimum("https://hooks.example/x", Severity::critical), std::nullopt);
    EXPECT_EQ(forwarder->remove("https://ntfy.sh/other"), "Not a forwarding target");
    EXPECT_EQ(forwarder->remove("https://ntfy.sh/topic"), std::nullopt);

    // Reopening reads the saved file. Only the hooks target remains, with its default kind and the
    // raised minimum.
    forwarder.reset();
    forwarder = open();
    ASSERT_EQ(forwarder->targets().size(), 1u);
    EXPECT_EQ(forwarder->targets()[0].url, "https://hooks.example/x");
    EXPECT_EQ(forwarder->targets()[0].kind, ForwardKind::webhook);
    EXPECT_EQ(forwarder->targets()[0].minimum, Severity::critical);
}

TEST_F(ForwarderTest, aScanThatRaisesAnIncidentForwardsIt) {
    server.receive("/hook");
    Rules rules;
    // The base score of 90 exceeds all three thresholds, so the item raises an incident high
    // enough for the target's high minimum.
    rules.thresholds = {35, 60, 80};
    Rules::EventType type;
    type.id = "critical";
    type.label = "Critical type";
    type.base = 90;
    type.any = std::vector<std::string>{"zzcritical"};
    rules.eventTypes.push_back(type);
    rules.noise.maxAgeHours = 48;
    auto pipeline = std::make_shared<const Pipeline>(
        std::make_shared<const ScoringEngine>(std::move(rules), EntityDB()));
    const RawItem item{"i1",
                       "feed",
                       "Feed",
                       SourceTier::official,
                       "zzcritical outage",
                       "",
                       "https://news.example/i1",
                       t0,
                       {}};
    // Points XDG_DATA_HOME at the temporary folder for the lifetime of the store.
    const test::ScopedEnv xdg("XDG_DATA_HOME", data.path().string());
    EventStore store(pipeline, data.path(), executor, executor.clock(),
                     [&](const Settings&, std::stop_token) {
                         return ScanResult{{item}, {}};
                     });
    auto forwarder = open();
    ASSERT_EQ(forwarder->add(server.url("/hook"), Severity::high), std::nullopt);
    // Every incident the store decides to notify about is handed to the forwarder.
    store.setOnNotifyDecision([&](const CyberEvent& event) { forwarder->forward(event); });

    store.refresh();
    // The first post brings the scan result to the main thread, where the notify decision forwards
    // it. The server wait then covers the delivery itself.
    ASSERT_TRUE(executor.waitForPost());
    ASSERT_TRUE(server.waitForReceived(1));
    EXPECT_EQ(RecordJson::eventFromJson(Json::parse(server.received()[0].body)).headline,
              "zzcritical outage");
}
