/*
 * Checks EventStore, which scans sources on a timer or on request and turns fetched items into
 * incidents through a pipeline. It decides on announcements, summaries and critical reminders, and
 * saves its events, raw items, history and source health in its data folder. The fixture drives
 * time with a ManualExecutor: timers fire only on advance(), and tasks posted to the main thread
 * run on runPending() or waitForPost(). The fetch callback can be held on a condition variable to
 * test what happens while a scan runs. Stores opened on the ManualWorker keep their analyses and
 * saves queued until the test runs them, so the order between worker and main thread can be
 * checked.
 */
#include "store/EventStore.hpp"
#include "model/FeedTitles.hpp"
#include "model/SettingsIO.hpp"
#include "pipeline/Pipeline.hpp"
#include "runtime/ManualExecutor.hpp"
#include "runtime/ManualWorker.hpp"
#include "store/EventsFile.hpp"

#include "StoreFixtures.hpp"
#include "TestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sys/resource.h>
#include <system_error>

using namespace korvane;
using namespace std::chrono_literals;
using korvane::test::TempDir;
namespace fs = std::filesystem;

namespace {

// Every time in these tests is an offset from this fixed start of the executor's clock.
const TimePoint t0 = utcTime(2026, 3, 1, 10, 0, 0);

// Sets when an incident was announced apart from when it was raised, for the iconState cases.
CyberEvent notifiedAt(CyberEvent event, TimePoint time) {
    event.notifiedAt = time;
    return event;
}

std::vector<std::string> ids(const std::vector<CyberEvent>& events) {
    std::vector<std::string> result;
    for (const auto& event : events) {
        result.push_back(event.id);
    }
    return result;
}

// Lists the ids of pointed-to incidents, for views that return pointers.
std::vector<std::string> ids(const std::vector<const CyberEvent*>& events) {
    std::vector<std::string> result;
    for (const CyberEvent* event : events) {
        result.push_back(event->id);
    }
    return result;
}

class EventStoreTest : public ::testing::Test {
protected:
    TempDir data;
    const fs::path folder = data.path();
    const fs::path eventsPath = folder / "events.json";
    // The clock starts at t0 and moves only when a test sets it or advances the executor.
    ManualExecutor executor{t0};
    // For the tests that decide when the store's analyses and saves run; others run them inline.
    ManualWorker worker{executor};

    std::mutex fetchMutex;
    std::condition_variable_any fetchWake;
    ScanResult nextScan;
    bool holdFetch = false; // a held fetch waits for release() or a stop request
    // The fetch runs on another thread while the test waits in waitForPost, so these counters are
    // atomic.
    std::atomic<int> fetches = 0;
    // Set to true when the store asked a held fetch to stop, as stop() does for the loop's own
    // fetch.
    std::atomic<bool> fetchSawStop = false;

    std::unique_ptr<EventStore> store;
    // Each announcement with its critical flag. notificationsShow is what the callback returns,
    // telling the store whether the announcement was shown.
    std::vector<std::pair<CyberEvent, bool>> notifications;
    bool notificationsShow = true;
    std::vector<TimePoint> reminderTimes;
    std::vector<IconState> icons;

    // Reopening over the same folder reads whatever the previous store saved. The fetch counts
    // itself, waits while holdFetch is set, and returns whatever setNextScan left.
    EventStore& open(Worker& storeWorker = inlineWorker()) {
        // The old store is destroyed first, which flushes its saves, so the new one loads the
        // latest file; make_unique alone would build the new store before the old one went.
        store.reset();
        store = std::make_unique<EventStore>(
            test::exactScorePipeline(), folder, executor, executor.clock(),
            [this](const Settings&, std::stop_token stop) {
                ++fetches;
                std::unique_lock lock(fetchMutex);
                // Waiting with the stop token returns early once stop is requested, so stop() can
                // end a held fetch without release().
                fetchWake.wait(lock, stop, [this] { return !holdFetch; });
                fetchSawStop = stop.stop_requested();
                return nextScan;
            },
            Settings{}, storeWorker);
        // Returning false marks the announcement as not shown, and the store tries it again at the
        // next scan.
        store->setOnNotify([this](const CyberEvent& event, bool critical) {
            notifications.emplace_back(event, critical);
            return notificationsShow;
        });
        store->setOnCriticalReminder([this](const std::vector<CyberEvent>&) {
            reminderTimes.push_back(executor.clock().now());
        });
        store->setOnIconChange([this](const IconState& state) { icons.push_back(state); });
        return *store;
    }

    // The fetch thread reads nextScan under fetchMutex, so it is written under the same lock.
    void setNextScan(std::vector<RawItem> items, std::vector<SourceStatus> statuses = {}) {
        const std::lock_guard lock(fetchMutex);
        nextScan = ScanResult{std::move(items), std::move(statuses)};
    }

    // holdFetch is cleared under the lock before the notify, so a fetch that is just about to wait
    // cannot miss the change.
    void release() {
        {
            const std::lock_guard lock(fetchMutex);
            holdFetch = false;
        }
        fetchWake.notify_all();
    }

    // One manual scan that returns these items, applied before this returns.
    void scan(std::vector<RawItem> items) {
        setNextScan(std::move(items));
        store->refresh();
        // With the inline worker, the analysis has already run when the posted result is taken in,
        // so callers can check events at once.
        ASSERT_TRUE(executor.waitForPost());
    }

    // The store reads settings.json when it is built, so this goes before open(). It starts from
    // defaults, so only the change differs.
    void saveSettings(const std::function<void(Settings&)>& change) {
        Settings settings;
        change(settings);
        SettingsIO::saveTo(folder, settings);
    }

    void writeEvents(const std::vector<CyberEvent>& events) {
        // The same incidents go in as the list and as the history, with no raw items.
        ASSERT_TRUE(EventsFile::save(eventsPath, events, {}, events));
    }

    // Runs the worker's jobs and the main-thread tasks they lead to until both are idle.
    void runWorker() {
        // Looped because a main-thread task can queue another worker job, as the save that follows
        // an analysis does.
        while (worker.pending() > 0) {
            worker.drain();
            executor.runPending();
        }
    }

    std::vector<std::string> dismissedOnDisk() const {
        std::vector<std::string> dismissed;
        for (const auto& event : EventsFile::load(eventsPath).contents.events) {
            if (event.dismissed) {
                dismissed.push_back(event.id);
            }
        }
        // Sorted, so comparisons ignore the file's order.
        std::sort(dismissed.begin(), dismissed.end());
        return dismissed;
    }

    const CyberEvent& event(const std::string& id) const {
        for (const auto& event : store->events()) {
            if (event.id == id) {
                return event;
            }
        }
        // Throwing makes an unknown id fail the test instead of reading past the list.
        throw std::runtime_error("no incident " + id);
    }
};

} // namespace

// Scan loop

TEST_F(EventStoreTest, scansAtOnceThenEveryIntervalOfAtLeastOneMinute) {
    struct Case {
        long long setting;
        std::optional<std::chrono::minutes> interval;
    };
    // 15 minutes is used as is, 0 and negative values become one minute, and 2^60 minutes leaves
    // no second scan within thirty days.
    const Case cases[] = {{15, 15min}, {0, 1min}, {-5, 1min}, {1LL << 60, std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        saveSettings([&](Settings& s) { s.scanIntervalMinutes = c.setting; });
        // start() posts the first scan, which runs on runPending and is refreshing until its
        // result is posted back.
        open().start();
        executor.runPending();
        EXPECT_TRUE(store->isRefreshing());
        ASSERT_TRUE(executor.waitForPost());
        EXPECT_FALSE(store->isRefreshing());
        if (c.interval) {
            // One second before the interval no scan has begun; the scan starts exactly at the
            // interval.
            executor.advance(*c.interval - 1s);
            EXPECT_FALSE(store->isRefreshing());
            executor.advance(1s);
            EXPECT_TRUE(store->isRefreshing());
            ASSERT_TRUE(executor.waitForPost());
        } else {
            executor.advance(24h * 30);
            EXPECT_FALSE(store->isRefreshing());
        }
    }
}

TEST_F(EventStoreTest, aRefreshWhileOneIsRunningReturnsAtOnceAndStartsNoFetch) {
    open();
    // Holding the fetch keeps the first refresh running, so the second one finds it under way.
    holdFetch = true;
    store->refresh();
    bool secondReturned = false;
    // The completion callback of a refused refresh runs before refresh() returns.
    store->refresh([&] { secondReturned = true; });
    EXPECT_TRUE(secondReturned);

    // The first scan of a loop started now finds the refresh running, so its next real scan comes
    // a full interval later.
    store->start();
    executor.runPending();
    release();
    ASSERT_TRUE(executor.waitForPost());
    // Only the manual refresh fetched: the loop's first scan saw it running and did not fetch.
    EXPECT_EQ(fetches, 1);
    EXPECT_FALSE(store->isRefreshing());
    executor.advance(15min - 1s);
    EXPECT_FALSE(store->isRefreshing());
    executor.advance(1s);
    EXPECT_TRUE(store->isRefreshing());
    ASSERT_TRUE(executor.waitForPost());
    EXPECT_EQ(fetches, 2);
}

TEST_F(EventStoreTest, stopEndsScansAndTicksAndStopsTheLoopsFetchWhoseResultStillCounts) {
    const SourceStatus failed{"feed", "Feed", false, "cancelled", t0, 0};
    // The held fetch returns one item and a failed status, and both still count once stop() has
    // ended it.
    setNextScan({test::officialItem("a", "zzlow Alphacorp", t0)}, {failed});
    open();
    holdFetch = true;
    store->start();
    executor.runPending();
    ASSERT_TRUE(store->isRefreshing());
    // stop() requests stop on the loop's fetch, waking it through the stop token without
    // release().
    store->stop();
    ASSERT_TRUE(executor.waitForPost());
    EXPECT_TRUE(fetchSawStop);
    EXPECT_EQ(store->statuses(), std::vector<SourceStatus>{failed});
    EXPECT_EQ(store->allRaw().size(), 1u);
    EXPECT_FALSE(store->isRefreshing());

    const size_t iconCalls = icons.size();
    // Two hours after stop(), neither a scan nor an icon tick has run.
    executor.advance(2h);
    EXPECT_EQ(fetches, 1);
    EXPECT_EQ(icons.size(), iconCalls);

    // A manual refresh is not the loop's: stop() leaves its fetch alone.
    store->refresh();
    store->stop();
    // Timing out after 50ms shows the manual refresh's fetch is still held after stop().
    EXPECT_FALSE(executor.waitForPost(50ms));
    release();
    ASSERT_TRUE(executor.waitForPost());
    EXPECT_FALSE(fetchSawStop);

    store->start();
    executor.runPending();
    EXPECT_TRUE(store->isRefreshing());
    ASSERT_TRUE(executor.waitForPost());
    executor.advance(60s);
    EXPECT_EQ(fetches, 3);
    EXPECT_EQ(icons.size(), iconCalls + 3); // two scans' commits and the first tick
}

TEST_F(EventStoreTest, aScanOfFailedSourcesStillPublishesCommitsAndSaves) {
    open();
    std::map<std::string, int> published;
    std::vector<Connection> connections;
    // Counts how many times each property's signal fires. The Connections stay in the vector until
    // the test ends.
    const auto count = [&](const Signal<>& signal, const std::string& name) {
        connections.push_back(signal.connect([&published, name] { ++published[name]; }));
    };
    const auto& property = store->propertyChanged();
    count(property.events, "events");
    count(property.history, "history");
    count(property.statuses, "statuses");
    count(property.lastChecked, "lastChecked");
    count(property.isRefreshing, "isRefreshing");
    count(property.settings, "settings");

    const std::vector<SourceStatus> statuses = {{"a", "A", false, "Timed out after 20s", t0, 0},
                                                {"b", "B", false, "HTTP 500", t0, 0}};
    setNextScan({}, statuses);
    executor.clock().set(t0 + 5s);
    store->refresh();
    ASSERT_TRUE(executor.waitForPost());

    EXPECT_EQ(store->statuses(), statuses);
    EXPECT_EQ(store->lastChecked(), t0 + 5s);
    EXPECT_TRUE(fs::is_regular_file(eventsPath));
    EXPECT_EQ(icons.size(), 1u);
    // isRefreshing fires twice, on and off, while settings, which the scan does not touch, never
    // fires.
    EXPECT_EQ(published["isRefreshing"], 2);
    EXPECT_EQ(published["statuses"], 1);
    EXPECT_EQ(published["lastChecked"], 1);
    EXPECT_GE(published["events"], 1);
    EXPECT_EQ(published["history"], 1);
    EXPECT_EQ(published["settings"], 0);
}

TEST_F(EventStoreTest, theRawWindowKeepsSeventyTwoHoursAndNeverReplacesAKnownItem) {
    open();
    // Old (71 hours) and kept are both inside the window at t0.
    scan({test::officialItem("old", "zzlow Alphacorp", t0 - 71h),
          test::officialItem("kept", "zzlow Bravocorp", t0)});
    executor.clock().set(t0 + 1h + 30min);
    // At t0+90min, old is 72.5 hours old and stale 73 hours old, so both go, while edge is exactly
    // 72 hours old and stays. kept comes back as critical, but the stored copy stays low: a known
    // id is never replaced.
    scan({test::officialItem("stale", "zzlow Charliecorp", t0 + 90min - 73h),
          test::officialItem("edge", "zzlow Charliecorp", t0 + 90min - 72h),
          test::officialItem("kept", "zzcritical Bravocorp", t0)});
    EXPECT_EQ(
        store->allRaw(),
        (std::vector<RawItem>{test::officialItem("kept", "zzlow Bravocorp", t0),
                              test::officialItem("edge", "zzlow Charliecorp", t0 + 90min - 72h)}));
}

TEST_F(EventStoreTest, theRawWindowKeepsItsNewestItemsUpToItsBound) {
    open();
    // Older than the pipeline looks (48 hours), so only the window's bound is at work.
    std::vector<RawItem> items;
    // Five more than the bound, so exactly five must be dropped.
    const std::size_t count = EventStore::maxRawItems + 5;
    for (std::size_t i = 0; i < count; ++i) {
        // Each item is one second older than the one before, so the newest maxRawItems are the
        // first ones, in the order resize leaves them.
        items.push_back(test::officialItem("i" + std::to_string(i), "zzlow Alphacorp",
                                           t0 - 49h - std::chrono::seconds(i)));
    }
    scan(items);
    items.resize(EventStore::maxRawItems);
    EXPECT_EQ(store->allRaw(), items);
}

// An item without a date is dated when fetched each time; one dated ahead stays ahead. Both age
// from when they were first seen, once, across restarts, and never return as new.
TEST_F(EventStoreTest, anItemIsDatedNoLaterThanWhenItWasFirstSeen) {
    struct Case {
        const char* name;
        std::function<TimePoint(TimePoint fetchedAt)> published;
    };
    const std::vector<Case> cases = {
        {"undated", [](TimePoint fetchedAt) { return fetchedAt; }},
        {"dated in 2261", [](TimePoint) { return utcTime(2261, 1, 1, 0); }},
    };
    for (const auto& c : cases) {
        fs::remove(eventsPath);
        executor.clock().set(t0);
        notifications.clear();
        open();
        // Builds the item as the source lists it at each fetch: the undated one takes the fetch
        // time, the other keeps its far-ahead date.
        const auto listed = [&] {
            return test::officialItem("i", "zzhigh Alphacorp", c.published(executor.clock().now()));
        };
        scan({listed()});
        ASSERT_EQ(notifications.size(), 1u) << c.name;
        // Either way the stored date is t0, when the item was first seen.
        EXPECT_EQ(store->allRaw().at(0).published, t0) << c.name;
        store->dismiss("ent:alphacorp");

        // Every six hours for ten days, with a restart on the third.
        for (int step = 1; step <= 40; ++step) {
            executor.clock().set(t0 + step * 6h);
            if (step == 12) {
                // Step 12 is t0+72h. The reopened store reads first-seen times from the file, so
                // the item keeps ageing from t0.
                open();
            }
            scan({listed()});
        }
        // After 240 hours the item has left the 72-hour window and was never announced again, and
        // the incident dismissed at t0 has passed its seven days.
        EXPECT_EQ(notifications.size(), 1u) << c.name;
        EXPECT_TRUE(store->allRaw().empty()) << c.name;
        EXPECT_TRUE(store->events().empty()) << c.name;
    }
}

// Files written before first-seen times were kept load, and their items' dates count as first
// seen, no later than when the file is loaded.
TEST_F(EventStoreTest, anOlderFileWithoutFirstSeenTimesDatesItsItems) {
    // Saved with no first-seen list: ahead is dated 1000 hours after t0, and b an hour before t0.
    ASSERT_TRUE(EventsFile::save(eventsPath, {},
                                 {test::officialItem("ahead", "zzlow Alphacorp", t0 + 1000h),
                                  test::officialItem("b", "zzlow B", t0 - 1h)},
                                 {}));
    open();
    ASSERT_EQ(store->allRaw().size(), 2u);
    // At load, ahead's date is brought back to t0, the load time, while b keeps its earlier date.
    EXPECT_EQ(store->allRaw()[0].published, t0);
    EXPECT_EQ(store->allRaw()[1].published, t0 - 1h);
    scan({});
    const auto stored = EventsFile::load(eventsPath).contents.seen;
    // The next save writes first-seen entries: the id, when it was first seen, and when it was
    // last listed, both equal to the adjusted dates.
    EXPECT_EQ(stored, (std::vector<SeenItem>{{"ahead", t0, t0}, {"b", t0 - 1h, t0 - 1h}}));
}

TEST_F(EventStoreTest, aScanThatCannotRunEndsAsFailedAndTheNextOneRuns) {
    std::atomic<int> calls = 0;
    EventStore failing(test::exactScorePipeline(), folder, executor, executor.clock(),
                       [&](const Settings&, std::stop_token) -> ScanResult {
                           // As when no thread can be started for the sources.
                           if (calls++ == 0) {
                               // The expected message joins the store's prefix, this exception's
                               // text and the system's message for EAGAIN.
                               throw std::system_error(EAGAIN, std::generic_category(),
                                                       "cannot start a thread");
                           }
                           return ScanResult{{}, {{"feed", "Feed", true, {}, t0, 0}}};
                       });
    std::vector<bool> refreshing;
    const Connection watch = failing.propertyChanged().isRefreshing.connect(
        [&] { refreshing.push_back(failing.isRefreshing()); });
    failing.start();
    executor.runPending();
    ASSERT_TRUE(executor.waitForPost());
    // isRefreshing still goes on and off even though the fetch threw.
    EXPECT_EQ(refreshing, (std::vector<bool>{true, false}));
    EXPECT_EQ(failing.lastScanError(), "The scan could not run: cannot start a thread: Resource "
                                       "temporarily unavailable");
    // A scan that could not run sets neither lastChecked nor statuses.
    EXPECT_FALSE(failing.lastChecked());
    EXPECT_TRUE(failing.statuses().empty());

    // The loop keeps going: the scan an interval later succeeds and clears the error.
    executor.advance(15min);
    ASSERT_TRUE(executor.waitForPost());
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(failing.isRefreshing());
    EXPECT_EQ(failing.lastScanError(), std::nullopt);
    EXPECT_EQ(failing.statuses().size(), 1u);
    EXPECT_EQ(failing.lastChecked(), t0 + 15min);
}

TEST_F(EventStoreTest, tasksAndAFetchThatOutliveTheStoreDoNothing) {
    open().start();
    executor.runPending();
    // The store goes while its first scan's result may still be on its way. Both the posted result
    // and the later timer must find nothing to act on.
    store.reset();
    EXPECT_TRUE(executor.waitForPost());
    executor.advance(1h);
}

// Commit

TEST_F(EventStoreTest, historyKeepsThirtyDaysOfIncidentsThatLeftTheList) {
    open();
    // The critical incident stays pinned; the medium one expires 24 hours after its last update.
    scan({test::officialItem("c", "zzcritical Alphacorp", t0),
          test::officialItem("m", "zzmedium Bravocorp", t0)});
    executor.clock().set(t0 + 25h);
    scan({});
    // At 25 hours the medium incident has left the list, and the history holds both ids.
    EXPECT_EQ(ids(store->events()), std::vector<std::string>{"ent:alphacorp"});
    const auto history = ids(store->history());
    EXPECT_EQ(std::set(history.begin(), history.end()),
              (std::set<std::string>{"ent:alphacorp", "ent:bravocorp"}));

    // After 31 days the history is empty while the pinned critical is still listed.
    executor.clock().set(t0 + 24h * 31);
    scan({});
    EXPECT_EQ(ids(store->events()), std::vector<std::string>{"ent:alphacorp"});
    EXPECT_TRUE(store->history().empty());
}

TEST_F(EventStoreTest, historyKeepsItsNewestIncidentsUpToItsBound) {
    std::vector<CyberEvent> history;
    // Each incident is a minute older than the one before, so the three oldest are past the bound.
    for (std::size_t i = 0; i < EventStore::maxHistory + 3; ++i) {
        history.push_back(test::notifiedIncident("h" + std::to_string(i), Severity::low,
                                                 t0 - std::chrono::minutes(i)));
    }
    ASSERT_TRUE(EventsFile::save(eventsPath, {}, {}, history));
    // clearAll commits without a scan, which is enough to apply the bound to the loaded history.
    open().clearAll();
    history.resize(EventStore::maxHistory);
    EXPECT_EQ(store->history(), history);
}

TEST_F(EventStoreTest, expiryRules) {
    struct Case {
        const char* id;
        Severity severity;
        std::chrono::seconds sinceUpdate;
        bool dismissed;
        std::optional<std::chrono::seconds> sinceDismissal;
        bool kept;
    };
    // An open incident is kept up to exactly 24 hours after its last update. An undismissed
    // critical is kept even after 30 days. A dismissed one is kept up to exactly seven days after
    // its dismissal, whatever its severity. A dismissed one with no dismissal time falls back to
    // the 24-hour rule.
    const Case cases[] = {
        {"open-24h", Severity::high, 24h, false, std::nullopt, true},
        {"open-24h1s", Severity::high, 24h + 1s, false, std::nullopt, false},
        {"pinned-30d", Severity::critical, 24h * 30, false, std::nullopt, true},
        {"dismissed-7d", Severity::low, 24h * 20, true, 24h * 7, true},
        {"dismissed-7d1s", Severity::critical, 24h * 20, true, 24h * 7 + 1s, false},
        {"dismissed-undated-23h", Severity::medium, 23h, true, std::nullopt, true},
        {"dismissed-undated-25h", Severity::medium, 25h, true, std::nullopt, false},
    };
    std::vector<CyberEvent> stored;
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        CyberEvent event = test::notifiedIncident(c.id, c.severity, t0 - 1h);
        // This overrides the update time the helper set, so only sinceUpdate decides.
        event.lastUpdated = t0 - c.sinceUpdate;
        event.dismissed = c.dismissed;
        if (c.sinceDismissal) {
            event.dismissedAt = t0 - *c.sinceDismissal;
        }
        stored.push_back(event);
        if (c.kept) {
            expected.push_back(c.id);
        }
    }
    writeEvents(stored);
    open();
    // The expiry rules run at the commit that follows a scan.
    scan({});
    const auto kept = ids(store->events());
    EXPECT_EQ(std::set(kept.begin(), kept.end()), std::set(expected.begin(), expected.end()));
}

TEST_F(EventStoreTest, pinnedIncidentsComeFirstThenNewestRaisedFirst) {
    CyberEvent dismissedCritical =
        test::notifiedIncident("dismissed-critical", Severity::critical, t0 - 10min);
    dismissedCritical.dismissed = true;
    dismissedCritical.dismissedAt = t0;
    writeEvents({test::notifiedIncident("medium-2h", Severity::medium, t0 - 2h),
                 test::notifiedIncident("high-30m", Severity::high, t0 - 30min), dismissedCritical,
                 test::notifiedIncident("pinned-2h", Severity::critical, t0 - 2h),
                 test::notifiedIncident("pinned-1h", Severity::critical, t0 - 1h)});
    open();
    scan({});
    // Undismissed criticals come first, newest raised first. The rest follow newest raised first,
    // with the dismissed critical placed by its raise time.
    EXPECT_EQ(ids(store->events()),
              (std::vector<std::string>{"pinned-1h", "pinned-2h", "dismissed-critical", "high-30m",
                                        "medium-2h"}));
    EXPECT_EQ(ids(store->pinnedCriticals()), (std::vector<std::string>{"pinned-1h", "pinned-2h"}));
    // otherEvents leaves out the dismissed incident but keeps the pinned ones.
    EXPECT_EQ(ids(store->otherEvents()),
              (std::vector<std::string>{"pinned-1h", "pinned-2h", "high-30m", "medium-2h"}));
}

TEST_F(EventStoreTest, aHighIncidentWithNotifyHighOffIsMarkedAndAnnouncedOnceItIsCritical) {
    saveSettings([](Settings& s) { s.notifyHigh = false; });
    open();
    // With notifyHigh off, the High incident is decided without an announcement, yet marked as
    // notified at High.
    scan({test::officialItem("h", "zzhigh Alphacorp", t0)});
    EXPECT_TRUE(notifications.empty());
    EXPECT_TRUE(event("ent:alphacorp").notified);
    EXPECT_EQ(event("ent:alphacorp").notifiedSeverity, Severity::high);

    executor.clock().set(t0 + 10min);
    // The rise to Critical is announced as critical, and the reminder clock starts at that
    // announcement.
    scan({test::officialItem("c", "zzcritical Alphacorp", t0 + 10min)});
    ASSERT_EQ(notifications.size(), 1u);
    EXPECT_TRUE(notifications[0].second);
    // The incident as it was before the decision was recorded.
    EXPECT_EQ(notifications[0].first.notifiedSeverity, Severity::high);
    EXPECT_EQ(event("ent:alphacorp").notifiedSeverity, Severity::critical);
    EXPECT_EQ(event("ent:alphacorp").lastReminderAt, t0 + 10min);
}

TEST_F(EventStoreTest, aRiseToHighIsAnnouncedOnceAndAFallAndRiseAgainIsNot) {
    open();
    scan({test::officialItem("m1", "zzmedium Alphacorp", t0)});
    EXPECT_TRUE(notifications.empty());

    executor.clock().set(t0 + 10min);
    // h1 is 40 hours old at t0+10min, inside the pipeline's 48 hours, so the incident rises to
    // High and is announced, not as critical.
    scan({test::officialItem("h1", "zzhigh Alphacorp", t0 - 40h)});
    ASSERT_EQ(notifications.size(), 1u);
    EXPECT_FALSE(notifications[0].second);

    // The High item passes the pipeline's 48-hour age limit; the Medium one keeps the incident.
    executor.clock().set(t0 + 9h);
    scan({});
    EXPECT_EQ(event("ent:alphacorp").severity(), Severity::medium);

    executor.clock().set(t0 + 9h + 10min);
    // The new High item moves raisedAt, but High was already announced, so nothing new is shown.
    scan({test::officialItem("h2", "zzhigh Alphacorp again", t0 + 9h + 10min)});
    EXPECT_EQ(event("ent:alphacorp").severity(), Severity::high);
    EXPECT_EQ(event("ent:alphacorp").raisedAt, t0 + 9h + 10min);
    EXPECT_EQ(notifications.size(), 1u);
}

TEST_F(EventStoreTest, everyNotifyDecisionIsReportedOncePerSeverityWhateverItsLevel) {
    saveSettings([](Settings& s) { s.notifyHigh = false; });
    open();
    std::vector<std::pair<std::string, Severity>> decisions;
    // The decision callback hears each first decision at a severity, including Medium and Low,
    // which are never announced.
    store->setOnNotifyDecision(
        [&](const CyberEvent& event) { decisions.emplace_back(event.id, event.severity()); });
    scan({test::officialItem("m1", "zzmedium Alphacorp", t0),
          test::officialItem("l1", "zzlow Bravocorp", t0)});
    EXPECT_TRUE(notifications.empty());
    EXPECT_EQ(decisions,
              (std::vector<std::pair<std::string, Severity>>{{"ent:alphacorp", Severity::medium},
                                                             {"ent:bravocorp", Severity::low}}));

    // A rise decides again, a repeated scan does not, and a dismissed incident is never decided.
    decisions.clear();
    store->dismiss("ent:bravocorp");
    executor.clock().set(t0 + 10min);
    scan({test::officialItem("h1", "zzhigh Alphacorp", t0 - 40h),
          test::officialItem("m2", "zzmedium Bravocorp", t0)});
    // An unchanged scan adds no decision.
    scan({});
    EXPECT_EQ(decisions,
              (std::vector<std::pair<std::string, Severity>>{{"ent:alphacorp", Severity::high}}));

    // Falling back and rising again to a severity already decided is not a new decision.
    executor.clock().set(t0 + 9h);
    scan({});
    EXPECT_EQ(event("ent:alphacorp").severity(), Severity::medium);
    executor.clock().set(t0 + 9h + 10min);
    scan({test::officialItem("h2", "zzhigh Alphacorp again", t0 + 9h + 10min)});
    EXPECT_EQ(decisions.size(), 1u);
}

TEST_F(EventStoreTest, anAnnouncementNotShownIsTriedAgainAtTheNextScanAndDecidedOnce) {
    open();
    int decisions = 0;
    store->setOnNotifyDecision([&](const CyberEvent&) { ++decisions; });
    // The announcement is not shown, so the incident stays unnotified and gets no reminder time,
    // yet it counts as decided.
    notificationsShow = false;
    scan({test::officialItem("c", "zzcritical Alphacorp", t0)});
    EXPECT_EQ(notifications.size(), 1u);
    EXPECT_FALSE(event("ent:alphacorp").notified);
    EXPECT_FALSE(event("ent:alphacorp").lastReminderAt);

    notificationsShow = true;
    executor.clock().set(t0 + 15min);
    // The next scan tries again; once shown, the incident is notified and its reminders start from
    // then.
    scan({});
    EXPECT_EQ(notifications.size(), 2u);
    EXPECT_TRUE(event("ent:alphacorp").notified);
    EXPECT_EQ(event("ent:alphacorp").lastReminderAt, t0 + 15min);
    scan({});
    EXPECT_EQ(notifications.size(), 2u);
    EXPECT_EQ(decisions, 1);
}

TEST_F(EventStoreTest, remindersComeEveryIntervalAfterTheLastOne) {
    struct Case {
        const char* name;
        long long minutes;
        bool fromOldFile; // a pinned incident raised 50 minutes ago, never reminded
        std::chrono::minutes span;
        std::vector<std::chrono::minutes> expected;
    };
    const Case cases[] = {
        {"notified at start", 60, false, 130min, {60min, 120min}},
        {"zero minutes", 0, false, 3min, {1min, 2min, 3min}},
        {"no lastReminderAt", 60, true, 75min, {10min, 70min}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TimePoint start = executor.clock().now();
        saveSettings([&](Settings& s) {
            s.criticalReminderMinutes = c.minutes;
            // The long scan interval keeps scans out of each span.
            s.scanIntervalMinutes = 100000;
        });
        fs::remove(eventsPath);
        if (c.fromOldFile) {
            writeEvents({test::notifiedIncident("old", Severity::critical, start - 50min)});
            setNextScan({});
        } else {
            setNextScan({test::officialItem("c" + std::to_string(c.minutes), "zzcritical Alphacorp",
                                            start)});
        }
        reminderTimes.clear();
        open().start();
        executor.runPending();
        ASSERT_TRUE(executor.waitForPost());
        executor.advance(c.span);
        std::vector<TimePoint> expected;
        for (const auto offset : c.expected) {
            expected.push_back(start + offset);
        }
        EXPECT_EQ(reminderTimes, expected);
    }
}

// User operations

TEST_F(EventStoreTest, dismissingACriticalIncidentUnpinsItEndsItsRemindersAndExpiresItAfterAWeek) {
    saveSettings([](Settings& s) { s.scanIntervalMinutes = 100000; });
    setNextScan({test::officialItem("c", "zzcritical Alphacorp", t0)});
    open().start();
    executor.runPending();
    ASSERT_TRUE(executor.waitForPost());
    ASSERT_EQ(store->iconState().count, 1);

    int changes = 0;
    const Connection connection = store->changed().connect([&] { ++changes; });
    // An unknown id emits no change.
    store->dismiss("no such id");
    EXPECT_EQ(changes, 0);

    executor.clock().set(t0 + 5min);
    // The dismissal at t0+5min unpins the incident, clears the icon, and is saved at once.
    store->dismiss("ent:alphacorp");
    EXPECT_TRUE(store->pinnedCriticals().empty());
    EXPECT_EQ(store->iconState(), IconState{});
    EXPECT_EQ(event("ent:alphacorp").dismissedAt, t0 + 5min);
    EXPECT_EQ(EventsFile::load(eventsPath).contents.events.at(0).dismissed, true);
    executor.advance(3h);
    EXPECT_TRUE(reminderTimes.empty());

    // Stopping the loop leaves the manual scans below as the only ones.
    store->stop();
    executor.clock().set(t0 + 5min + 24h * 7);
    // Exactly seven days after the dismissal the incident is still listed. One second later it has
    // expired and is found only in the history.
    scan({});
    EXPECT_EQ(store->events().size(), 1u);
    executor.clock().set(t0 + 5min + 24h * 7 + 1s);
    scan({});
    EXPECT_TRUE(store->events().empty());
    EXPECT_EQ(ids(store->history()), std::vector<std::string>{"ent:alphacorp"});
}

TEST_F(EventStoreTest, clearAllDismissesEverythingAtOneTimeAndCommitsEvenWhenEmpty) {
    open();
    int changes = 0;
    const Connection connection = store->changed().connect([&] { ++changes; });
    // Even with nothing to dismiss, clearAll commits and writes a file that loads without a
    // problem.
    store->clearAll();
    EXPECT_GE(changes, 1);
    ASSERT_FALSE(EventsFile::load(eventsPath).problem);

    CyberEvent earlier = test::notifiedIncident("earlier", Severity::low, t0);
    earlier.dismissed = true;
    earlier.dismissedAt = t0 - 1h;
    writeEvents({test::notifiedIncident("pinned", Severity::critical, t0), earlier,
                 test::notifiedIncident("high", Severity::high, t0)});
    open();
    executor.clock().set(t0 + 1min);
    store->clearAll();
    EXPECT_EQ(store->events().size(), 3u);
    for (const auto& event : store->events()) {
        EXPECT_TRUE(event.dismissed);
        // An incident already dismissed keeps its earlier time; the others take the time of
        // clearAll.
        EXPECT_EQ(event.dismissedAt, event.id == "earlier" ? t0 - 1h : t0 + 1min) << event.id;
    }
}

TEST_F(EventStoreTest, aBurstOfAnnouncementsBecomesOneSummaryWorstFirstAndEachIsStillDecided) {
    open();
    std::vector<std::vector<std::string>> summaries;
    bool summaryShows = false;
    store->setOnNotifySummary([&](const std::vector<CyberEvent>& events) {
        summaries.push_back(ids(events));
        return summaryShows;
    });
    int decisions = 0;
    store->setOnNotifyDecision([&](const CyberEvent&) { ++decisions; });
    // The first scan's three announcements go out one by one.
    scan({test::officialItem("1", "zzhigh Alphacorp", t0),
          test::officialItem("2", "zzcritical Bravocorp", t0),
          test::officialItem("3", "zzhigh Charliecorp", t0)});
    EXPECT_EQ(notifications.size(), 3u);
    EXPECT_TRUE(summaries.empty());

    notifications.clear();
    executor.clock().set(t0 + 10min);
    // Four announcements in one scan: two new incidents (Deltacorp critical, Echocorp high) and
    // two rises to Critical. Together they make one summary, worst first, with Echocorp, the only
    // High, last. Seven decisions in all: three from the first scan and four from this one.
    scan({test::officialItem("4", "zzcritical Deltacorp", t0 + 10min),
          test::officialItem("5", "zzhigh Echocorp", t0 + 10min),
          test::officialItem("6", "zzcritical Alphacorp", t0 + 10min),
          test::officialItem("7", "zzcritical Charliecorp", t0)});
    EXPECT_TRUE(notifications.empty());
    ASSERT_EQ(summaries.size(), 1u);
    ASSERT_EQ(summaries[0].size(), 4u);
    EXPECT_EQ(summaries[0].back(), "ent:echocorp");
    EXPECT_EQ(decisions, 7);
    // A summary not shown is tried again at the next scan; the forwarder heard of each once.
    EXPECT_FALSE(event("ent:echocorp").notified);
    summaryShows = true;
    executor.clock().set(t0 + 20min);
    scan({});
    ASSERT_EQ(summaries.size(), 2u);
    EXPECT_EQ(summaries[1], summaries[0]);
    EXPECT_EQ(decisions, 7);
    // When the summary is finally shown, that time is the announcement time.
    EXPECT_EQ(event("ent:echocorp").notifiedAt, t0 + 20min);
    scan({});
    EXPECT_EQ(summaries.size(), 2u);
}

TEST_F(EventStoreTest, clearAllAndDismissAllAreUndoneByRestoringWhatTheyDismissed) {
    CyberEvent earlier = test::notifiedIncident("earlier", Severity::low, t0);
    earlier.dismissed = true;
    earlier.dismissedAt = t0 - 1h;
    writeEvents({test::notifiedIncident("pinned", Severity::critical, t0),
                 test::notifiedIncident("pinned2", Severity::critical, t0), earlier,
                 test::notifiedIncident("high", Severity::high, t0)});
    open();
    // After loading, lastDismissed holds the incident already dismissed in the file.
    EXPECT_EQ(store->lastDismissed(), std::vector<std::string>{"earlier"});

    executor.clock().set(t0 + 1min);
    // dismissAllCritical returns the ids it dismissed, which then become lastDismissed. clearAll
    // then dismisses only what was still open, returning just "high".
    const std::vector<std::string> critical = store->dismissAllCritical();
    EXPECT_EQ(critical, (std::vector<std::string>{"pinned", "pinned2"}));
    EXPECT_EQ(store->lastDismissed(), critical);
    executor.clock().set(t0 + 2min);
    const std::vector<std::string> cleared = store->clearAll();
    EXPECT_EQ(cleared, std::vector<std::string>{"high"});

    // restore returns how many it brought back and clears each one's dismissal time.
    EXPECT_EQ(store->restore(cleared), 1u);
    EXPECT_FALSE(event("high").dismissed);
    EXPECT_FALSE(event("high").dismissedAt);
    // Restoring lastDismissed brings back the two criticals, pinned again.
    EXPECT_EQ(store->restore(store->lastDismissed()), 2u);
    EXPECT_EQ(ids(store->pinnedCriticals()), (std::vector<std::string>{"pinned", "pinned2"}));
    // Nothing left to restore but the older dismissal; an unknown id changes nothing.
    EXPECT_EQ(store->restore({"high", "missing"}), 0u);
    EXPECT_TRUE(EventsFile::load(eventsPath).contents.events.size() == 4u);
    // Reopening shows the restores were saved.
    open();
    EXPECT_FALSE(event("high").dismissed);
}

TEST_F(EventStoreTest, dismissAllCriticalDismissesOnlyPinnedIncidents) {
    writeEvents({test::notifiedIncident("pinned", Severity::critical, t0),
                 test::notifiedIncident("high", Severity::high, t0)});
    open().dismissAllCritical();
    EXPECT_TRUE(event("pinned").dismissed);
    EXPECT_FALSE(event("high").dismissed);
}

TEST_F(EventStoreTest, settingsChangedSavesRescoresEverythingAndRestartsTheLoop) {
    saveSettings([](Settings& s) { s.homeCountry = "AU"; });
    open();
    // The Alphacorp item is tagged GB, so with home set to AU it scores Medium.
    scan({test::officialItem("gb", "zzmedium Alphacorp", t0, {{"country", "GB"}}),
          test::officialItem("old", "zzcritical Bravocorp", t0 - 47h)});
    ASSERT_EQ(event("ent:alphacorp").severity(), Severity::medium);
    ASSERT_EQ(store->events().size(), 2u);

    int settingsSignals = 0;
    const Connection connection =
        store->propertyChanged().settings.connect([&] { ++settingsSignals; });
    // The settings window's edits land in memory only.
    Settings edited = store->settings();
    edited.homeCountry = "GB";
    store->setSettings(edited);
    // setSettings publishes the settings once and leaves the file as it was.
    EXPECT_EQ(settingsSignals, 1);
    EXPECT_EQ(SettingsIO::loadFrom(folder).homeCountry, "AU");

    // Two hours on, the Bravocorp item is older than the pipeline's age limit.
    executor.clock().set(t0 + 2h);
    // settingsChanged saves, rescores every raw item and restarts the loop. Alphacorp rises to
    // High with a geoMultiplier of 1.4, and the 49-hour-old Bravocorp item is dropped.
    store->settingsChanged();
    EXPECT_EQ(SettingsIO::loadFrom(folder).homeCountry, "GB");
    EXPECT_EQ(event("ent:alphacorp").severity(), Severity::high);
    EXPECT_DOUBLE_EQ(event("ent:alphacorp").breakdown.geoMultiplier, 1.4);
    EXPECT_EQ(ids(store->events()), std::vector<std::string>{"ent:alphacorp"});
    // The restarted loop scans at once.
    executor.runPending();
    EXPECT_TRUE(store->isRefreshing());
    ASSERT_TRUE(executor.waitForPost());
}

// The welcome window's "Start" and later edits change the settings while the first scan runs:
// it is never cancelled, its items are scored with the new settings, and only a change of
// sources brings a new scan once it ends.
TEST_F(EventStoreTest, aSettingsChangeDuringAScanLetsItFinishAndRescansOnlyForOtherSources) {
    const SourceStatus answered{"feed", "Feed", true, {}, t0, 1};
    setNextScan({test::officialItem("gb", "zzmedium Alphacorp", t0, {{"country", "GB"}})},
                {answered});
    open();
    holdFetch = true;
    store->start();
    executor.runPending();
    ASSERT_TRUE(store->isRefreshing());
    Settings edited = store->settings();
    for (const char* country : {"GB", "GB"}) { // two edits within one scan
        edited.homeCountry = country;
        // Flipping onboarded makes each edit a real change while the country stays GB.
        edited.onboarded = !edited.onboarded;
        store->setSettings(edited);
        store->settingsChanged();
    }
    release();
    ASSERT_TRUE(executor.waitForPost());
    // The scan is not cancelled, and its item is scored with GB as home, so it is High.
    EXPECT_FALSE(fetchSawStop);
    EXPECT_EQ(store->statuses(), std::vector<SourceStatus>{answered});
    EXPECT_EQ(event("ent:alphacorp").severity(), Severity::high);
    executor.runPending();
    EXPECT_FALSE(store->isRefreshing());
    // No further scan followed, since the sources did not change.
    EXPECT_EQ(fetches, 1);

    holdFetch = true;
    store->refresh();
    // Adding an extra feed changes the sources, so a new scan follows the held one: the third
    // fetch.
    edited.extraFeeds = {"https://example.com/feed.xml"};
    store->setSettings(edited);
    store->settingsChanged();
    release();
    ASSERT_TRUE(executor.waitForPost());
    EXPECT_FALSE(fetchSawStop);
    executor.runPending();
    EXPECT_TRUE(store->isRefreshing());
    ASSERT_TRUE(executor.waitForPost());
    EXPECT_EQ(fetches, 3);
}

TEST_F(EventStoreTest, updateSettingsSavesAtOnceWithoutRescoring) {
    saveSettings([](Settings& s) { s.homeCountry = "AU"; });
    open();
    scan({test::officialItem("gb", "zzmedium Alphacorp", t0, {{"country", "GB"}})});
    int changes = 0;
    const Connection connection = store->changed().connect([&] { ++changes; });
    // updateSettings saves at once but does not rescore, so Alphacorp stays Medium.
    store->updateSettings([](Settings& s) { s.homeCountry = "GB"; });
    EXPECT_EQ(store->settings().homeCountry, "GB");
    EXPECT_EQ(SettingsIO::loadFrom(folder).homeCountry, "GB");
    EXPECT_EQ(event("ent:alphacorp").severity(), Severity::medium);
    EXPECT_GE(changes, 1);
    EXPECT_FALSE(store->isRefreshing());
}

TEST_F(EventStoreTest, settingsComeFromItsFolderOnTopOfTheDefaultsAndARefusedKeyIsReported) {
    // The file sets onboarded and gives notifyHigh a string, which is refused. The defaults passed
    // in fill the rest, so notifyHigh stays false and homeCountry NZ.
    data.write("settings.json", R"({"onboarded": true, "notifyHigh": "no"})");
    Settings defaults;
    defaults.homeCountry = "NZ";
    defaults.notifyHigh = false;
    const EventStore opened(test::exactScorePipeline(), folder, executor, executor.clock(),
                            test::noSources, defaults);
    EXPECT_TRUE(opened.settings().onboarded);
    EXPECT_EQ(opened.settings().homeCountry, "NZ");
    EXPECT_FALSE(opened.settings().notifyHigh);
    ASSERT_EQ(opened.settingsReport().problems,
              (std::vector<SettingsProblem>{{"notifyHigh", "\"notifyHigh\" must be a boolean"}}));
    // The refused file is kept aside unchanged, so the user's text is not lost.
    ASSERT_TRUE(opened.settingsReport().keptAs);
    EXPECT_EQ(test::readFile(*opened.settingsReport().keptAs),
              R"({"onboarded": true, "notifyHigh": "no"})");
    // What was read is written back, so the next start has nothing to report.
    EXPECT_TRUE(SettingsIO::read(folder, defaults).report.empty());
    EXPECT_EQ(SettingsIO::loadFrom(folder, defaults), opened.settings());

    // An unparseable file: defaults, and a report until the user dismisses it.
    data.write("settings.json", "{");
    open();
    EXPECT_EQ(store->settings(), Settings());
    EXPECT_EQ(store->settingsReport().problems,
              (std::vector<SettingsProblem>{{"", "it is not valid JSON"}}));
    int changes = 0;
    const Connection connection = store->changed().connect([&] { ++changes; });
    // Dismissing the report emits exactly one change.
    store->dismissSettingsReport();
    EXPECT_TRUE(store->settingsReport().empty());
    EXPECT_EQ(changes, 1);
}

// Derived views

TEST_F(EventStoreTest, iconState) {
    CyberEvent dismissedCritical = test::notifiedIncident("dismissed", Severity::critical, t0);
    dismissedCritical.dismissed = true;
    struct Case {
        const char* name;
        std::vector<CyberEvent> events;
        IconState expected;
    };
    // The count covers undismissed incidents: a critical whatever its age, others only when raised
    // or announced within 60 minutes, a raise time in the future included. The severity is the
    // worst one counted. The last field is set only in the case with an undismissed critical.
    const Case cases[] = {
        {"none", {}, {0, std::nullopt, false}},
        {"a dismissed Critical", {dismissedCritical}, {0, std::nullopt, false}},
        {"High 59 min ago, Medium 2 h ago",
         {test::notifiedIncident("h", Severity::high, t0 - 59min),
          test::notifiedIncident("m", Severity::medium, t0 - 2h)},
         {1, Severity::high, false}},
        {"Critical two days ago",
         {test::notifiedIncident("c", Severity::critical, t0 - 48h),
          test::notifiedIncident("l", Severity::low, t0)},
         {2, Severity::critical, true}},
        {"raised in the future",
         {test::notifiedIncident("f", Severity::medium, t0 + 2h)},
         {1, Severity::medium, false}},
        {"published two hours ago, announced ten minutes ago",
         {notifiedAt(test::notifiedIncident("n", Severity::high, t0 - 2h), t0 - 10min)},
         {1, Severity::high, false}},
        {"announced 61 minutes ago",
         {notifiedAt(test::notifiedIncident("n", Severity::high, t0 - 2h), t0 - 61min)},
         {0, std::nullopt, false}},
    };
    for (const auto& c : cases) {
        writeEvents(c.events);
        EXPECT_EQ(open().iconState(), c.expected) << c.name;
    }
}

// Source health

TEST_F(EventStoreTest, eachSourcesLastResultAndLastSuccessOutlivesTheStore) {
    saveSettings([](Settings& s) { s.scanIntervalMinutes = 15; });
    open();
    // a succeeds and b fails at t0.
    setNextScan({}, {{"a", "A", true, std::nullopt, t0, 4}, {"b", "B", false, "HTTP 500", t0, 0}});
    store->refresh();
    ASSERT_TRUE(executor.waitForPost());

    // "a" is switched off: the next scan does not run it, and what was known of it stays.
    executor.clock().set(t0 + 15min);
    setNextScan({}, {{"b", "B", false, "Timed out after 20s", t0 + 15min, 0}});
    store->refresh();
    ASSERT_TRUE(executor.waitForPost());
    // Not stale: a succeeded fifteen minutes ago.
    EXPECT_FALSE(store->iconState().stale);

    // Reopening reads the health from the file, so it outlives the store.
    open();
    const SourceHealth::Entries& health = store->sourceHealth();
    ASSERT_EQ(health.size(), 2u);
    // The times are first attempt, last attempt and last success. a keeps its t0 result; b was
    // attempted twice and never succeeded.
    EXPECT_EQ(health[0], (SourceHealthEntry{"a", "A", true, std::nullopt, t0, t0, t0}));
    EXPECT_EQ(health[1], (SourceHealthEntry{"b", "B", false, "Timed out after 20s", t0, t0 + 15min,
                                            std::nullopt}));
    // Stale exactly two intervals (30 minutes) after the newest success, a's at t0.
    executor.clock().set(t0 + 30min - 1s);
    EXPECT_FALSE(store->iconState().stale);
    executor.clock().set(t0 + 30min);
    EXPECT_TRUE(store->iconState().stale);
}

TEST_F(EventStoreTest, aUserFeedGoesByItsOwnTitleUnlessItsImportNamedIt) {
    // b's feed was named when it was imported, and that name beats the feed's own title.
    FeedTitles::save(folder, {{"https://b.example/feed", "Imported name"}});
    open();
    SourceStatus a{"extra:https://a.example/feed", "a.example", true, std::nullopt, t0, 1};
    a.title = "A News";
    SourceStatus b{"extra:https://b.example/feed", "b.example", true, std::nullopt, t0, 1};
    b.title = "B Feed";
    SourceStatus shipped{"nvd", "NVD", true, std::nullopt, t0, 1};
    shipped.title = "Not a user feed";
    setNextScan({}, {a, b, shipped});
    store->refresh();
    ASSERT_TRUE(executor.waitForPost());
    std::vector<std::string> names;
    for (const auto& status : store->statuses()) {
        names.push_back(status.name);
    }
    // a goes by its feed title, b by its imported name, and the shipped source keeps its own name.
    EXPECT_EQ(names, (std::vector<std::string>{"A News", "Imported name", "NVD"}));
    EXPECT_EQ(store->sourceHealth()[0].name, "A News");
    // a's title is recorded beside b's imported name.
    EXPECT_EQ(FeedTitles::load(folder),
              (FeedTitles::Titles{{"https://a.example/feed", "A News"},
                                  {"https://b.example/feed", "Imported name"}}));
}

TEST(SourceHealthTest, aMissingOrUnreadableFileStartsAfreshAndABadEntryCostsOnlyItself) {
    TempDir data;
    EXPECT_TRUE(SourceHealth::load(data.path()).empty());
    EXPECT_FALSE(SourceHealth::isStale({}, t0, 15min));
    // Text that is not JSON, an object instead of an array, and an array with no usable entry all
    // load empty.
    for (const char* text : {"{not json", "{}", "[1, {\"id\": 2}]"}) {
        std::ofstream(data.path() / SourceHealth::fileName) << text;
        EXPECT_TRUE(SourceHealth::load(data.path()).empty()) << text;
    }
    // x lacks the other fields and is dropped, while y is kept on its own.
    std::ofstream(data.path() / SourceHealth::fileName)
        << R"([{"id": "x"}, {"id": "y", "name": "Y", "ok": false, "lastAttempt": "2026-03-01T10:00:00Z"}])";
    const SourceHealth::Entries entries = SourceHealth::load(data.path());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].id, "y");
    // y has no first attempt, so it takes its last attempt.
    EXPECT_EQ(entries[0].firstAttempt, t0);
    // Never a success: stale two intervals after the first attempt.
    EXPECT_TRUE(SourceHealth::isStale(entries, t0 + 30min, 15min));
    EXPECT_FALSE(SourceHealth::lastSuccess(entries));
}

// Events file

// A file that does not load whole is never written over: the records that decode are kept, and
// the first save keeps the original beside.
TEST_F(EventStoreTest, aFileThatDoesNotLoadWholeKeepsWhatDecodesAndIsKeptBesideAtTheFirstSave) {
    const std::vector<CyberEvent> stored = {test::notifiedIncident("a", Severity::medium, t0),
                                            test::notifiedIncident("b", Severity::high, t0 - 1h)};
    const std::string whole = EventsFile::encode(stored, {}, stored);
    Json badSeverity = Json::parse(whole);
    // A severity of 7 does not decode, so record b is lost and a is kept.
    badSeverity["events"][1]["breakdown"]["severity"] = 7;
    // Where the original goes at the first save. The suffix follows the executor's clock, which
    // stays at t0.
    const fs::path kept = folder / "events.json.unreadable-20260301T100000Z";
    struct Case {
        const char* name;
        std::function<void()> make;
        std::vector<std::string> events; // what the store starts with
        fs::path keptAs;
    };
    const Case cases[] = {
        {"one record with a severity of 7",
         [&] { std::ofstream(eventsPath) << badSeverity.dump(); },
         {"a"},
         kept},
        {"cut short in the history",
         [&] { std::ofstream(eventsPath) << whole.substr(0, whole.find(R"("history")") + 14); },
         {"a", "b"},
         kept},
        {"a link to itself, which cannot be read",
         [&] { fs::create_symlink(eventsPath, eventsPath); },
         {},
         kept},
        {"another one kept beside in the same second",
         [&] {
             // A file already has the kept name, so the next one takes the suffix -2.
             std::ofstream(kept) << "older";
             std::ofstream(eventsPath) << badSeverity.dump();
         },
         {"a"},
         kept.string() + "-2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's store is closed, and so flushed, before its folder is wiped.
        store.reset();
        fs::remove_all(folder);
        fs::create_directories(folder);
        c.make();
        const bool link = fs::is_symlink(eventsPath);
        const std::string original = link ? "" : test::readFile(eventsPath);

        open();
        EXPECT_EQ(ids(store->events()), c.events);
        ASSERT_TRUE(store->loadProblem());
        EXPECT_FALSE(store->loadProblem()->keptAs);
        int published = 0;
        const Connection connection =
            store->propertyChanged().loadProblem.connect([&] { ++published; });
        // clearAll makes the first save, which moves the original aside before writing.
        store->clearAll();
        EXPECT_EQ(store->loadProblem()->keptAs, c.keptAs);
        EXPECT_EQ(published, 1);
        if (link) {
            EXPECT_TRUE(fs::is_symlink(c.keptAs));
        } else {
            EXPECT_EQ(test::readFile(c.keptAs), original);
        }
        const auto saved = EventsFile::load(eventsPath);
        EXPECT_FALSE(saved.problem);
        EXPECT_EQ(ids(saved.contents.events), c.events);
        EXPECT_FALSE(store->saveError());

        // Only the first save keeps the original.
        store->dismissAllCritical();
        EXPECT_EQ(published, 1);
        EXPECT_EQ(link ? "" : test::readFile(c.keptAs), original);
    }
}

// A folder in the file's place is the user's, not a damaged file: it is reported, never moved, and
// every save fails until it is gone.
TEST_F(EventStoreTest, aFolderInTheFilesPlaceIsReportedAndNotMoved) {
    fs::create_directories(eventsPath / "in-the-way");
    open();
    ASSERT_TRUE(store->loadProblem());
    // The kind is unreadable, and the detail is the system's message.
    EXPECT_EQ(store->loadProblem()->problem,
              (EventsFile::Problem{EventsFile::Problem::Kind::unreadable, "Is a directory"}));
    store->clearAll();
    // Every save fails with the same message, and nothing is moved out of the way.
    EXPECT_EQ(store->saveError(), "Is a directory");
    EXPECT_FALSE(store->loadProblem()->keptAs);
    EXPECT_TRUE(fs::is_directory(eventsPath / "in-the-way"));
}

TEST_F(EventStoreTest, aFailedSaveIsReportedChangesNothingInMemoryOrOnDiskAndIsTriedAgain) {
    saveSettings([](Settings& s) { s.scanIntervalMinutes = 100000; });
    writeEvents({test::notifiedIncident("a", Severity::medium, t0)});
    open().start();
    executor.runPending();
    ASSERT_TRUE(executor.waitForPost());
    std::vector<std::optional<std::string>> reported;
    const Connection connection =
        store->propertyChanged().saveError.connect([&] { reported.push_back(store->saveError()); });
    // A folder in the file's place makes the final rename fail.
    fs::remove(eventsPath);
    fs::create_directories(eventsPath / "in-the-way");
    // The change is made in memory even though its save fails.
    store->dismiss("a");
    EXPECT_TRUE(event("a").dismissed);
    EXPECT_EQ(event("a").dismissedAt, t0);
    EXPECT_EQ(store->saveError(), "Is a directory");
    EXPECT_TRUE(fs::is_directory(eventsPath / "in-the-way"));
    // A failed save leaves no temporary file behind.
    for (const auto& entry : fs::directory_iterator(folder)) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos)
            << "a temporary file was left behind";
    }

    // Within a minute of the folder going, the state is saved without the user doing anything.
    fs::remove_all(eventsPath);
    // The retry within a minute succeeds, and saveError is published again, now cleared.
    executor.advance(1min);
    EXPECT_EQ(reported, (std::vector<std::optional<std::string>>{"Is a directory", std::nullopt}));
    const auto saved = EventsFile::load(eventsPath);
    ASSERT_FALSE(saved.problem);
    EXPECT_EQ(saved.contents.events, store->events());
    // Stops the loop so its timer outlives no part of the test.
    store->stop();
}

// A disk that fills up, made here with a limit on the size of the files this process writes.
TEST_F(EventStoreTest, aSaveThatRunsOutOfSpaceIsReportedAndLeavesThePreviousFile) {
    std::vector<CyberEvent> stored;
    for (int i = 0; i < 20; ++i) {
        stored.push_back(test::notifiedIncident("i" + std::to_string(i), Severity::medium, t0));
        // 500-character summaries make the file larger than the 8192-byte limit set below.
        stored.back().summary = std::string(500, 'x');
    }
    writeEvents(stored);
    const std::string before = test::readFile(eventsPath);
    ASSERT_GT(before.size(), 8192u);
    open();

    rlimit unlimited{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &unlimited), 0);
    rlimit limited = unlimited;
    limited.rlim_cur = 8192;
    // SIGXFSZ is ignored, so a write past the limit fails with EFBIG instead of ending the
    // process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    store->clearAll();
    ::setrlimit(RLIMIT_FSIZE, &unlimited);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(store->saveError(), "File too large");
    // The previous file is left as it was.
    EXPECT_EQ(test::readFile(eventsPath), before);
    for (const auto& entry : fs::directory_iterator(folder)) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos);
    }
}

// A save shares the snapshot; it must follow every change and only changes.
TEST(SeenItemsTest, theSharedSnapshotIsKeptUntilTheEntriesChange) {
    SeenItems seen;
    seen.observe({test::officialItem("a", "", t0)}, t0);
    const auto first = seen.snapshot();
    seen.observe({}, t0 + 1h);
    // With nothing changed, the same snapshot is handed out again.
    EXPECT_EQ(seen.snapshot(), first) << "nothing changed";
    seen.observe({test::officialItem("a", "", t0)}, t0 + 2h);
    EXPECT_EQ(*seen.snapshot(), (std::vector<SeenItem>{{"a", t0, t0 + 2h}}));
    // A second past retention after its last listing at t0+2h, "a" is forgotten.
    seen.observe({}, t0 + 2h + SeenItems::retention + 1s);
    EXPECT_TRUE(seen.snapshot()->empty()) << "forgotten";
    // A snapshot taken earlier keeps its contents after later changes.
    EXPECT_EQ(*first, (std::vector<SeenItem>{{"a", t0, t0}})) << "a save's copy stays as it was";
}

TEST(SeenItemsTest, forgetsIdsNotListedForAWeekThenTheLongestUnlistedBeyondItsBound) {
    SeenItems seen;
    seen.observe({test::officialItem("a", "", t0), test::officialItem("b", "", t0)}, t0);
    // Exactly retention after b's last listing, it is still kept.
    seen.observe({test::officialItem("a", "", t0)}, t0 + SeenItems::retention);
    EXPECT_EQ(seen.entries().size(), 2u);
    seen.observe({test::officialItem("a", "", t0)}, t0 + SeenItems::retention + 1s);
    // One second later b is forgotten, and a's last listing moves to the new time.
    EXPECT_EQ(seen.entries(), (std::vector<SeenItem>{{"a", t0, t0 + SeenItems::retention + 1s}}));

    std::vector<RawItem> many;
    for (std::size_t i = 0; i < SeenItems::maxEntries; ++i) {
        many.push_back(test::officialItem("m" + std::to_string(i), "", t0));
    }
    SeenItems bounded;
    bounded.observe(many, t0);
    // The bound is full, so adding one more drops another entry; the size stays at maxEntries and
    // the new id is kept.
    bounded.observe({test::officialItem("new", "", t0)}, t0 + 1h);
    const auto entries = bounded.entries();
    EXPECT_EQ(entries.size(), SeenItems::maxEntries);
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(),
                            [](const SeenItem& e) { return e.id == "new"; }));
}

// Work off the main thread

TEST_F(EventStoreTest, aScanIsAnalysedOnTheWorkerAndPublishedWithItsStatusesOnTheMainThread) {
    const SourceStatus ok{"feed", "Feed", true, std::nullopt, t0, 1};
    open(worker);
    setNextScan({test::officialItem("c", "zzcritical Alphacorp", t0)}, {ok});
    bool done = false;
    store->refresh([&] { done = true; });
    ASSERT_TRUE(executor.waitForPost());
    // The sources' health is written on the worker too, before the analysis runs.
    EXPECT_EQ(worker.pending(), 2u);
    EXPECT_TRUE(store->isRefreshing());
    EXPECT_FALSE(fs::exists(folder / SourceHealth::fileName));
    // The first job writes the health file.
    worker.runNext();
    EXPECT_EQ(SourceHealth::load(folder), store->sourceHealth());

    // The second job analyses on the worker, and its result waits for the main thread.
    worker.runNext();
    EXPECT_TRUE(store->events().empty()) << "published before the main thread took it in";
    EXPECT_TRUE(store->statuses().empty());
    // The main thread takes in the events, statuses and announcement together, and the refresh
    // ends.
    executor.runPending();
    EXPECT_EQ(ids(store->events()), std::vector<std::string>{"ent:alphacorp"});
    EXPECT_EQ(store->statuses(), std::vector<SourceStatus>{ok});
    EXPECT_EQ(notifications.size(), 1u);
    EXPECT_FALSE(store->isRefreshing());
    EXPECT_TRUE(done);

    // The save is the worker's next job.
    EXPECT_FALSE(fs::exists(eventsPath));
    // Runs the save that the commit queued.
    runWorker();
    EXPECT_EQ(EventsFile::load(eventsPath).contents.events, store->events());
}

TEST_F(EventStoreTest, whatTheUserDoesWhileAScanIsAnalysedIsNeverUndoneByItsResult) {
    struct Case {
        const char* name;
        std::function<void(EventStore&)> action;
        std::vector<std::string> dismissed;
    };
    const std::vector<Case> cases = {
        {"dismiss", [](EventStore& s) { s.dismiss("ent:alphacorp"); }, {"ent:alphacorp"}},
        {"dismiss all critical", [](EventStore& s) { s.dismissAllCritical(); }, {"ent:alphacorp"}},
        {"clear all", [](EventStore& s) { s.clearAll(); }, {"ent:alphacorp", "ent:bravocorp"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(eventsPath);
        open();
        // An inline store first creates and saves both incidents.
        scan({test::officialItem("c1", "zzcritical Alphacorp", t0),
              test::officialItem("m1", "zzmedium Bravocorp", t0)});
        // Reopened on the manual worker so the next analysis waits until the user has acted.
        open(worker);
        // The scan brings more to both incidents; the user acts before its analysis lands.
        setNextScan({test::officialItem("c2", "zzcritical Alphacorp again", t0),
                     test::officialItem("m2", "zzmedium Bravocorp 2", t0)});
        store->refresh();
        ASSERT_TRUE(executor.waitForPost());
        // The user acts after the fetch but before the analysis.
        c.action(*store);
        runWorker();

        EXPECT_FALSE(store->isRefreshing());
        std::vector<std::string> dismissed;
        for (const auto& event : store->events()) {
            // Both incidents took in the new items.
            EXPECT_EQ(event.sources.size(), 2u) << event.id;
            if (event.dismissed) {
                dismissed.push_back(event.id);
            }
        }
        std::sort(dismissed.begin(), dismissed.end());
        // The user's dismissals survive the analysis, in memory and on disk.
        EXPECT_EQ(dismissed, c.dismissed);
        EXPECT_EQ(dismissedOnDisk(), c.dismissed);
    }
}

TEST_F(EventStoreTest, aSettingsChangeDuringAScansAnalysisFollowsItAndAnnouncesNothingTwice) {
    open(worker);
    setNextScan({test::officialItem("c", "zzcritical Alphacorp", t0)});
    store->refresh();
    ASSERT_TRUE(executor.waitForPost());
    // A settings change while the analysis is still queued.
    store->settingsChanged();
    runWorker();
    // The critical incident is announced once, not again by the rescore.
    EXPECT_EQ(notifications.size(), 1u);
    EXPECT_TRUE(event("ent:alphacorp").notified);

    store->refresh();
    ASSERT_TRUE(executor.waitForPost());
    runWorker();
    // A later scan announces nothing more.
    EXPECT_EQ(notifications.size(), 1u);
}

TEST_F(EventStoreTest, savesOneAtATimeAndTheNewestStateWins) {
    writeEvents({test::notifiedIncident("a", Severity::medium, t0),
                 test::notifiedIncident("b", Severity::medium, t0),
                 test::notifiedIncident("c", Severity::medium, t0)});
    open(worker);
    store->dismiss("a");
    store->dismiss("b");
    // One save is queued at a time: the second dismissal does not add a job.
    EXPECT_EQ(worker.pending(), 1u);
    worker.runNext();
    // The save wrote the state from when it was queued, with only a dismissed.
    EXPECT_EQ(dismissedOnDisk(), std::vector<std::string>{"a"});
    store->dismiss("c");
    // While the finished save's result waits for the main thread, no new save is queued.
    EXPECT_EQ(worker.pending(), 0u) << "a second write while one is under way";
    // Once the main thread takes in that result, the newest state goes out as one job.
    executor.runPending();
    EXPECT_EQ(worker.pending(), 1u);
    runWorker();
    EXPECT_EQ(dismissedOnDisk(), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(EventStoreTest, aQuitWaitsForTheLastSave) {
    writeEvents({test::notifiedIncident("a", Severity::medium, t0),
                 test::notifiedIncident("b", Severity::medium, t0),
                 test::notifiedIncident("c", Severity::medium, t0)});
    open(worker);
    store->dismiss("a");
    store->dismiss("b");
    // flush runs the queued saves before it returns.
    store->flush();
    EXPECT_EQ(dismissedOnDisk(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(worker.pending(), 0u);

    // Closing the store is a flush too, also while the result of a save waits for the main thread.
    store->dismiss("c");
    // Destroying the store saves c even though the earlier save's result still waits for the main
    // thread.
    store.reset();
    EXPECT_EQ(dismissedOnDisk(), (std::vector<std::string>{"a", "b", "c"}));
}

// A save on the worker shares the window and the history with the main thread, which goes on
// changing them.
TEST_F(EventStoreTest, aSaveWritesTheStateItWasGivenWhateverChangesBeforeItRuns) {
    writeEvents({test::notifiedIncident("a", Severity::medium, t0),
                 test::notifiedIncident("b", Severity::medium, t0)});
    open(worker);
    store->dismiss("a");
    // The history as it was when the first save was queued.
    const std::vector<CyberEvent> historyThen = store->history();
    setNextScan({test::officialItem("n", "zzmedium Newcorp", t0)});
    store->refresh();
    ASSERT_TRUE(executor.waitForPost());
    // The raw window takes the scan's items before the analysis runs on the worker.
    EXPECT_EQ(store->allRaw().size(), 1u);
    store->dismiss("b");
    // Shown in the history at once, while the older save still writes what it was given.
    const auto b = std::find_if(store->history().begin(), store->history().end(),
                                [](const CyberEvent& event) { return event.id == "b"; });
    ASSERT_NE(b, store->history().end());
    EXPECT_TRUE(b->dismissed);

    // The first job is the save queued for a's dismissal. It writes the empty raw window and the
    // history of that moment, not b's later change.
    worker.runNext();
    auto onDisk = EventsFile::load(eventsPath).contents;
    EXPECT_TRUE(onDisk.raw.empty());
    EXPECT_EQ(onDisk.history, historyThen);

    // The later jobs write the current raw window, history and both dismissals.
    runWorker();
    onDisk = EventsFile::load(eventsPath).contents;
    EXPECT_EQ(onDisk.raw, store->allRaw());
    EXPECT_EQ(onDisk.history, store->history());
    EXPECT_EQ(dismissedOnDisk(), (std::vector<std::string>{"a", "b"}));
}
