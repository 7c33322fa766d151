// Watch terms, snoozing, quiet hours and what went up, through the store with a fixed clock.
#include "model/QuietHours.hpp"
#include "model/SettingsIO.hpp"
#include "pipeline/Pipeline.hpp"
#include "present/AlertText.hpp"
#include "present/WhatChanged.hpp"
#include "runtime/ManualExecutor.hpp"
#include "scoring/Watchlist.hpp"
#include "store/EventStore.hpp"

#include "StoreFixtures.hpp"
#include "TestSupport.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <set>

using namespace korvane;
using namespace std::chrono_literals;
using korvane::test::ScopedEnv;
using korvane::test::TempDir;

namespace {

// 23:00 UTC; the tests run in UTC, so this is also the local time.
const TimePoint evening = utcTime(2026, 3, 1, 23, 0, 0);

// Each test gets its own data directory and a manual executor whose clock starts at 23:00 UTC.
// Stores built by open() write every notification, reminder and quiet-hours summary into the
// vectors below.
class TriageTest : public ::testing::Test {
protected:
    // ScopedEnv keeps TZ set to UTC for the test's lifetime; SetUp's tzset makes the C library
    // read it, so local-time rules such as quiet hours are checked against UTC.
    ScopedEnv utc{"TZ", "UTC"};
    TempDir data;
    // The executor's clock is the store's clock: `executor.advance` moves time and runs due ticks,
    // while `executor.clock().advance` moves time alone.
    ManualExecutor executor{evening};
    // This is what the scan lambda in open() returns; scan() sets it just before asking for a
    // refresh.
    ScanResult nextScan;
    // Held by pointer so open() can destroy the store and build a new one on the same directory,
    // which acts as a restart.
    std::unique_ptr<EventStore> store;
    std::vector<std::pair<CyberEvent, bool>> notifications;
    std::vector<std::vector<CyberEvent>> reminders;
    std::vector<NotifyRules::HeldBack> summaries;
    // Tells ticksFor whether start() has run for the current store; open() clears it, so each
    // reopened store is started again.
    bool ticking = false;

    void SetUp() override {
        tzset();
        // Writes the default settings, with the long scan interval, before any store is opened.
        saveSettings([](Settings&) {});
    }
    void TearDown() override {
        store.reset();
        tzset();
    }

    EventStore& open() {
        // The old store is destroyed before the new one is built, so two stores never use the data
        // directory at the same time.
        store.reset();
        ticking = false;
        store = std::make_unique<EventStore>(
            test::exactScorePipeline(20), data.path(), executor, executor.clock(),
            [this](const Settings&, std::stop_token) { return nextScan; });
        store->setOnNotify([this](const CyberEvent& event, bool critical) {
            notifications.emplace_back(event, critical);
            return true;
        });
        store->setOnCriticalReminder(
            [this](const std::vector<CyberEvent>& due) { reminders.push_back(due); });
        store->setOnQuietHoursSummary(
            [this](const NotifyRules::HeldBack& held) { summaries.push_back(held); });
        return *store;
    }

    // Scans come only when a test asks for one: the loop's next scan is years away.
    void saveSettings(const std::function<void(Settings&)>& change) {
        Settings settings;
        // Ten million minutes is about nineteen years, so the timed scan never fires within a
        // test.
        settings.scanIntervalMinutes = 10'000'000;
        change(settings);
        SettingsIO::saveTo(data.path(), settings);
    }

    void scan(std::vector<RawItem> items) {
        nextScan = ScanResult{std::move(items), {}};
        store->refresh();
        // ASSERT inside a helper returns only from the helper, so a test that must stop on failure
        // needs its own check after the call.
        ASSERT_TRUE(executor.waitForPost());
    }

    // Starts the loops (their first scan returns what the last one did), then lets the minute
    // ticks run for d.
    void ticksFor(std::chrono::minutes d) {
        if (!ticking) {
            store->start();
            executor.runPending();
            ASSERT_TRUE(executor.waitForPost());
            ticking = true;
        }
        // Advancing lets every minute tick due in the span run, so a test can step to just before
        // and just after a deadline.
        executor.advance(d);
    }

    const CyberEvent& incident(const std::string& id) const {
        for (const auto& event : store->events()) {
            if (event.id == id) {
                return event;
            }
        }
        // Throwing ends the test with a clear message when no incident has that id, instead of
        // returning a reference to nothing.
        throw std::runtime_error("no incident " + id);
    }

    std::string eventsFileText() const { return test::readFile(data.path() / "events.json"); }
};

// The two overloads let tests list ids, in order, whether a store call returns event values or
// pointers to events.
std::vector<std::string> ids(const std::vector<CyberEvent>& events) {
    std::vector<std::string> result;
    for (const auto& event : events) {
        result.push_back(event.id);
    }
    return result;
}

std::vector<std::string> ids(const std::vector<const CyberEvent*>& events) {
    std::vector<std::string> result;
    for (const CyberEvent* event : events) {
        result.push_back(event->id);
    }
    return result;
}

} // namespace

// Watchlist

TEST(WatchlistTest, aListedTermIsFoundTrimmedInAnyCase) {
    // The listed terms carry stray spaces, mixed case and a non-ASCII capital; `findTerm` returns
    // a pointer to the term as listed, untrimmed, or null.
    const std::vector<std::string> terms = {"Okta", " Acme Health ", "ÖBB"};
    const std::pair<std::string, const char*> cases[] = {
        {"okta", "Okta"}, {"  ACME health\t", " Acme Health "}, {"öbb", "ÖBB"}, {"Oktane", nullptr},
        {"", nullptr},
    };
    for (const auto& [typed, expected] : cases) {
        const std::string* found = Watchlist::findTerm(terms, typed);
        if (expected) {
            ASSERT_NE(found, nullptr) << typed;
            EXPECT_EQ(*found, expected) << typed;
        } else {
            EXPECT_EQ(found, nullptr) << typed;
        }
    }
}

TEST_F(TriageTest, aWatchTermMarksAndAlwaysAnnouncesWhatNamesItButACVEIDOnlyItself) {
    saveSettings([](Settings& s) {
        s.notifyHigh = false;
        // With "Notify on High" off, the only incidents announced are the watched ones.
        s.watchTerms = {"CVE-2026-1234", " okta ", "Acme Health"};
    });
    open();
    scan({test::officialItem("a", "zzlow Alphacorp patches cve-2026-1234", evening),
          test::officialItem("b", "zzlow Bravocorp patches CVE-2026-12345", evening),
          test::officialItem("c", "zzlow Charliecorp breach", evening, {{"vendor", "Okta"}}),
          test::officialItem("d", "zzlow Deltacorp hit, ACME HEALTH says", evening)});

    EXPECT_EQ(Watchlist::watchedTerms(incident("cve:CVE-2026-1234")),
              std::vector<std::string>{"CVE-2026-1234"});
    // The listed id ends one digit short of this one, so it is no match.
    EXPECT_FALSE(Watchlist::isWatched(incident("cve:CVE-2026-12345")));
    // Okta is matched through the item's vendor field, not its title, and is reported trimmed as
    // "okta".
    EXPECT_EQ(Watchlist::watchedTerms(incident("ent:charliecorp")),
              std::vector<std::string>{"okta"});
    EXPECT_EQ(Watchlist::watchedTerms(incident("ent:deltacorp")),
              std::vector<std::string>{"Acme Health"});
    // Low 25 + the rule set's 15 points: a Medium incident, announced with "Notify on High" off.
    EXPECT_EQ(incident("cve:CVE-2026-1234").severity(), Severity::medium);
    std::set<std::string> announced;
    for (const auto& [event, critical] : notifications) {
        announced.insert(event.id);
    }
    EXPECT_EQ(announced,
              (std::set<std::string>{"cve:CVE-2026-1234", "ent:charliecorp", "ent:deltacorp"}));
    // The lower-case query still counts the incident, and the CVE-2026-12345 incident is not
    // counted.
    EXPECT_EQ(Watchlist::countMatching(store->events(), "cve-2026-1234"), 1u);

    // Dropping a term re-scores at once.
    Settings settings = store->settings();
    settings.watchTerms = {"okta"};
    store->setSettings(settings);
    store->settingsChanged();
    store->stop();
    EXPECT_FALSE(Watchlist::isWatched(incident("cve:CVE-2026-1234")));
    // Without the watch points the incident drops back to its base Low score.
    EXPECT_EQ(incident("cve:CVE-2026-1234").severity(), Severity::low);
}

// Snooze

TEST_F(TriageTest, aSnoozedIncidentLeavesTheFeedAndTheCountUntilItWakesAcrossARestart) {
    open();
    scan({test::officialItem("a", "zzhigh Alphacorp", evening),
          test::officialItem("b", "zzhigh Bravocorp", evening)});
    // `snooze` returns the wake time, here 23:00 plus one hour; for an unknown id it returns
    // nothing.
    ASSERT_EQ(store->snooze("ent:alphacorp", 1h), evening + 1h);
    EXPECT_FALSE(store->snooze("no-such-id", 1h));

    EXPECT_EQ(ids(store->otherEvents()), std::vector<std::string>{"ent:bravocorp"});
    EXPECT_EQ(ids(store->snoozedEvents()), std::vector<std::string>{"ent:alphacorp"});
    // The icon count leaves out the snoozed incident, so only Bravocorp is counted.
    EXPECT_EQ(store->iconState().count, 1);

    // Reopening reads the snooze back from disk; the first ticks then run the incident up to its
    // 00:00 wake time.
    open();
    ticksFor(59min);
    EXPECT_EQ(ids(store->snoozedEvents()), std::vector<std::string>{"ent:alphacorp"});
    ticksFor(1min);
    EXPECT_TRUE(store->snoozedEvents().empty());
    EXPECT_FALSE(incident("ent:alphacorp").snoozedUntil);
    EXPECT_EQ(store->otherEvents().size(), 2u);
    // The two notifications are the High alerts from the first scan.
    EXPECT_EQ(notifications.size(), 2u) << "waking by time announces nothing";

    // Or the user wakes it.
    store->snooze("ent:bravocorp", 24h * 7);
    EXPECT_TRUE(store->wake("ent:bravocorp"));
    // A second wake finds nothing snoozed and returns false.
    EXPECT_FALSE(store->wake("ent:bravocorp"));
    EXPECT_EQ(store->otherEvents().size(), 2u);
}

TEST_F(TriageTest, aRiseWakesASnoozedIncidentAtOnceAndSaysItWasSnoozed) {
    saveSettings([](Settings& s) { s.notifyHigh = false; });
    open();
    scan({test::officialItem("a", "zzmedium Alphacorp", evening)});
    store->snooze("ent:alphacorp", 24h);
    // Only the clock moves here, so no ticks run before the rising scan.
    executor.clock().advance(10min);
    scan({test::officialItem("a", "zzmedium Alphacorp", evening),
          test::officialItem("a2", "zzhigh Alphacorp exploited", evening + 5min)});

    ASSERT_EQ(notifications.size(), 1u) << "a woken High incident notifies with High off too";
    const auto& [woken, critical] = notifications[0];
    // A woken High incident is announced without the critical flag.
    EXPECT_FALSE(critical);
    const std::string body = AlertText::notificationBody(woken);
    EXPECT_TRUE(body.starts_with("Was snoozed; now High\nMedium → High: + Event: Type high"))
        << body;
    EXPECT_FALSE(incident("ent:alphacorp").snoozedUntil);
    EXPECT_EQ(ids(store->otherEvents()), std::vector<std::string>{"ent:alphacorp"});
}

TEST_F(TriageTest, aCriticalIncidentSnoozesForAtMostEightHoursWithoutReminders) {
    saveSettings([](Settings& s) { s.criticalReminderMinutes = 60; });
    open();
    scan({test::officialItem("a", "zzcritical Alphacorp", evening)});
    // A week is asked for, but the snooze is capped at 23:00 plus eight hours.
    ASSERT_EQ(store->snooze("ent:alphacorp", 24h * 7), evening + 8h);
    EXPECT_TRUE(store->pinnedCriticals().empty());
    EXPECT_FALSE(store->iconState().hasUndismissedCritical);

    // The 60-minute reminder never fires while the incident sleeps, even over eight hours.
    ticksFor(8h - 1min);
    EXPECT_TRUE(reminders.empty());
    ticksFor(1min);
    // The first tick after waking sends a reminder and pins the incident again.
    ASSERT_EQ(reminders.size(), 1u);
    EXPECT_EQ(ids(store->pinnedCriticals()), std::vector<std::string>{"ent:alphacorp"});
}

// Quiet hours

TEST(QuietHoursTest, holdFromStartToEndAcrossMidnightAndNotWhenOffOrEmpty) {
    struct Case {
        const char* name;
        bool on;
        const char* start;
        const char* end;
        const char* at;
        bool quiet;
    };
    // The start time is quiet and the end time is not; equal start and end mean no quiet time at
    // all.
    const Case cases[] = {
        {"across midnight, before", true, "22:00", "07:00", "21:59", false},
        {"across midnight, at start", true, "22:00", "07:00", "22:00", true},
        {"across midnight, after midnight", true, "22:00", "07:00", "03:00", true},
        {"across midnight, at end", true, "22:00", "07:00", "07:00", false},
        {"within a day", true, "12:00", "14:00", "13:59", true},
        {"within a day, later", true, "12:00", "14:00", "23:00", false},
        {"off", false, "22:00", "07:00", "23:00", false},
        {"equal times", true, "22:00", "22:00", "22:00", false},
    };
    for (const auto& c : cases) {
        Settings settings;
        settings.quietHours = c.on;
        settings.quietHoursStart = c.start;
        settings.quietHoursEnd = c.end;
        EXPECT_EQ(QuietHours::contains(settings, *TimeOfDay::minutes(c.at)), c.quiet) << c.name;
    }
    // Only exact two-digit hours 00 to 23 and minutes 00 to 59, joined by a colon with nothing
    // around them, are accepted.
    for (const char* bad : {"7:00", "24:00", "12:60", "12-00", "12:00 ", ""}) {
        EXPECT_FALSE(TimeOfDay::minutes(bad)) << bad;
    }
}

TEST_F(TriageTest, quietHoursHoldBackAllButCriticalAndSumItUpOnceWhenTheyEnd) {
    saveSettings([](Settings& s) {
        s.quietHours = true;
        s.quietHoursStart = "22:00";
        s.quietHoursEnd = "07:00";
        s.watchTerms = {"Charliecorp"};
    });
    open();
    // At 23:00 the store is already inside 22:00 to 07:00, and a critical alert may not sound by
    // default.
    EXPECT_TRUE(store->inQuietHours());
    EXPECT_FALSE(store->criticalSoundAllowed());
    scan({test::officialItem("a", "zzhigh Alphacorp", evening),
          test::officialItem("b", "zzhigh Bravocorp", evening),
          test::officialItem("c", "zzlow Charliecorp", evening),
          test::officialItem("d", "zzcritical Deltacorp", evening),
          test::officialItem("e", "zzhigh Echo dismissed before morning", evening)});

    // Only the Critical incident is announced; the rest are marked as held back.
    ASSERT_EQ(notifications.size(), 1u);
    EXPECT_EQ(notifications[0].first.id, "ent:deltacorp");
    EXPECT_TRUE(incident("ent:alphacorp").heldBack);
    ASSERT_TRUE(incident("t:e").heldBack);
    // The dismissed incident must not appear in the morning summary.
    store->dismiss("t:e");

    // Held back across a restart in the night; nothing is said until 07:00.
    executor.clock().set(utcTime(2026, 3, 2, 6, 58, 0));
    open();
    ticksFor(1min);
    EXPECT_TRUE(summaries.empty());
    ticksFor(1min);
    ASSERT_EQ(summaries.size(), 1u);
    // Alphacorp and Bravocorp give 2 High; Charliecorp's Low plus watch points gives 1 Medium; the
    // dismissed Echo is left out.
    EXPECT_EQ(AlertText::awaySummary(summaries[0]), "While you were away: 2 High, 1 Medium");
    ticksFor(1min);
    // The next tick sends no second summary, and no held-back incident is announced on its own.
    EXPECT_EQ(summaries.size(), 1u);
    EXPECT_EQ(notifications.size(), 1u);
    EXPECT_FALSE(store->inQuietHours());
}

TEST_F(TriageTest, aCriticalAlertSoundsInQuietHoursOnlyWhenTheUserAllowsIt) {
    saveSettings([](Settings& s) {
        s.quietHours = true;
        s.soundInQuietHours = true;
    });
    open();
    // The default quiet-hours window covers 23:00, since only the switches are set here.
    EXPECT_TRUE(store->inQuietHours());
    EXPECT_TRUE(store->criticalSoundAllowed());
}

// What went up

TEST_F(TriageTest, anUpgradeSaysWhatWentUpSinceLastSeenAndKeepsItAcrossARestart) {
    open();
    scan({test::officialItem("a", "zzhigh Alphacorp", evening)});
    scan({test::officialItem("a", "zzhigh Alphacorp", evening)});
    const std::string before = eventsFileText();
    // The third identical scan must leave events.json byte for byte the same.
    scan({test::officialItem("a", "zzhigh Alphacorp", evening)});
    // Nothing the user did not use shows in the file.
    EXPECT_EQ(eventsFileText(), before);
    for (const char* key : {"seenScore", "snoozedUntil", "heldBack"}) {
        EXPECT_EQ(before.find(key), std::string::npos) << key;
    }

    executor.clock().advance(1h);
    // One hour later a Critical, KEV-listed item from a second source joins the same incident.
    scan({test::officialItem("a", "zzhigh Alphacorp", evening),
          test::officialItem("k", "zzcritical Alphacorp flaw", evening + 30min, {{"kev", "1"}},
                             "CISA")});
    ASSERT_EQ(notifications.size(), 2u);
    EXPECT_EQ(AlertText::notificationBody(notifications[1].first),
              "High → Critical: + Event: Type critical, + Also: Type high, + CISA KEV listed, "
              "+ confirmed by 1 more source\nType critical · CISA KEV");

    open();
    const auto change = WhatChanged::since(incident("ent:alphacorp"));
    ASSERT_TRUE(change);
    EXPECT_EQ(WhatChanged::severities(*change), "High → Critical");
    // The four lines are the four "+" reasons from the notification body.
    EXPECT_EQ(change->lines.size(), 4u);

    // Marking the incident seen clears the change, and the cleared state outlasts the restart that
    // follows.
    store->markSeen("ent:alphacorp");
    open();
    EXPECT_FALSE(WhatChanged::since(incident("ent:alphacorp")));
}
