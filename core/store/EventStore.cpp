/*
 * Keeps the incidents, the raw item window, the history and the settings, and hands the slow work
 * to other threads. Fetches run on a jthread, while analyses and saves run on the worker. Each
 * gets copies or shared snapshots and returns its result as a task run through the executor. A
 * scan merges new items into the window and queues an Analysis. Its result passes through
 * commit(), which expires, sorts, announces, publishes and saves. User operations edit m_events,
 * call eventsEdited() and commit. Late callbacks check a weak copy of m_alive and do nothing once
 * the store is gone.
 */
#include "store/EventStore.hpp"

#include "model/FeedTitles.hpp"
#include "model/QuietHours.hpp"
#include "model/SettingsIO.hpp"
#include "runtime/FileIO.hpp"

#include <algorithm>
#include <atomic>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

namespace korvane {

namespace {

using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

// merge drops raw items published more than 72 hours before now.
constexpr auto rawWindow = hours(72);
// updatedHistory keeps incidents raised within the last 30 days, at most maxHistory of them.
constexpr auto historyWindow = hours(24 * 30);
// In commit, an open non-critical incident goes after 24 hours without an update, as does a
// dismissed one that has no dismissedAt.
constexpr auto openExpiry = hours(24);
// A dismissed incident stays a week after its dismissal, so restore() can still bring it back.
constexpr auto dismissedExpiry = hours(24 * 7);
// iconState counts a non-critical incident only if it was raised or notified within the last hour.
constexpr auto iconRecentWindow = hours(1);
// Every minute tick() sends reminders, wakes snoozes, summarises held-back incidents and retries a
// failed save.
constexpr auto tickPeriod = seconds(60);
// Longer waits would overflow the timers' clocks; a century between scans means never.
constexpr long long longestScanIntervalMinutes = 100LL * 365 * 24 * 60;

// The fetch reads nothing else of the settings.
bool fetchesTheSameSources(const Settings& a, const Settings& b) {
    // settingsChanged uses this to tell whether a running scan fetched what the new settings name.
    return a.disabledSourceIDs == b.disabledSourceIDs && a.extraFeeds == b.extraFeeds;
}

bool isPinned(const CyberEvent& event) {
    // Snoozing does not unpin; pinnedCriticals filters snoozed ones out separately.
    return event.severity() == Severity::critical && !event.dismissed;
}

// What an analysis starts from. A full re-score rebuilds every incident from its items, so each
// id may continue only once.
std::vector<CyberEvent> knownIncidents(const EventsFile::SharedEvents& events, bool uniqueIDs) {
    std::vector<CyberEvent> known;
    known.reserve(events.size());
    std::unordered_set<std::string_view> ids;
    for (const auto& event : events) {
        // With uniqueIDs false every entry is copied, duplicates included; with true only the
        // first of each id is kept.
        if (!uniqueIDs || ids.insert(event->id).second) {
            known.push_back(*event);
        }
    }
    return known;
}

std::optional<std::string> writeEvents(const std::filesystem::path& path,
                                       const EventsFile::SharedEvents& events,
                                       const std::vector<RawItem>& raw,
                                       const EventsFile::SharedEvents& history,
                                       const std::vector<SeenItem>& seen) {
    // Only system_error becomes a message; any other exception leaves the worker job.
    try {
        EventsFile::writeShared(path, events, raw, history, seen);
    } catch (const std::system_error& failure) {
        return failure.code().message();
    }
    return std::nullopt;
}

// Linear search; the pointer stays valid only until m_events is next replaced or resized.
CyberEvent* findByID(std::vector<CyberEvent>& events, const std::string& id) {
    const auto it = std::find_if(events.begin(), events.end(),
                                 [&](const CyberEvent& event) { return event.id == id; });
    return it == events.end() ? nullptr : &*it;
}

} // namespace

FetchFunction ingestorFetch(const Clock& clock, std::filesystem::path bundle,
                            Ingestor::FetchOptions options) {
    // Clock is held by reference, bundle and options by copy, so each call scans with those and
    // the settings passed to it.
    return [&clock, bundle = std::move(bundle),
            options = std::move(options)](const Settings& settings, std::stop_token stop) {
        return Ingestor::scan(settings, bundle, std::move(stop), clock, options);
    };
}

EventStore::EventStore(std::shared_ptr<const Pipeline> pipeline, std::filesystem::path dataFolder,
                       Executor& executor, const Clock& clock, FetchFunction fetch,
                       const Settings& defaults, Worker& worker)
    : m_pipeline(std::move(pipeline))
    , m_dataFolder(std::move(dataFolder))
    , m_eventsPath(m_dataFolder / "events.json")
    , m_executor(executor)
    , m_clock(clock)
    , m_fetch(std::move(fetch))
    , m_worker(worker) {
    // The settings report is kept for display until dismissSettingsReport clears it.
    SettingsIO::Loaded settings = SettingsIO::open(m_dataFolder, defaults, m_clock.now());
    m_settings = std::move(settings.settings);
    m_settingsReport = std::move(settings.report);
    EventsFile::Loaded loaded = EventsFile::load(m_eventsPath);
    m_events = std::move(loaded.contents.events);
    *m_allRaw = std::move(loaded.contents.raw);
    // The seen record is restored against the loaded window before any scan adds to it.
    m_seen.restore(loaded.contents.seen, *m_allRaw, m_clock.now());
    m_history.reserve(loaded.contents.history.size());
    for (auto& event : loaded.contents.history) {
        // History entries are shared and immutable, so saves and updatedHistory can reuse
        // unchanged ones without copying.
        m_history.push_back(std::make_shared<const CyberEvent>(std::move(event)));
    }
    m_sourceHealth = SourceHealth::load(m_dataFolder);
    // keptAs starts empty; the first save moves the file that failed to load aside before writing.
    if (loaded.problem) {
        m_loadProblem = LoadProblem{std::move(*loaded.problem), std::nullopt};
    }
}

EventStore::~EventStore() {
    // The timers are cancelled first, so no scan or tick starts while the store is torn down.
    m_scanTask.cancel();
    m_tickTask.cancel();
    // A pending save is started and the worker drained while every member the jobs use still
    // exists.
    flush();
    // Wait for a running fetch here, while everything it was given still exists.
    m_fetchThread = std::jthread();
}

void EventStore::flush() {
    if (m_saveDue) {
        // The worker runs jobs one at a time, so this save cannot overlap one under way.
        startSave();
    }
    m_worker.drain();
}

Executor::Task EventStore::guarded(std::function<void()> task) const {
    // alive is checked when the task runs, so a timer that fires after the store has gone runs
    // nothing.
    return [alive = std::weak_ptr<int>(m_alive), task = std::move(task)] {
        if (!alive.expired()) {
            task();
        }
    };
}

// Derived views

IconState EventStore::iconState() const {
    const TimePoint now = m_clock.now();
    IconState state;
    // Staleness is measured against the interval clamped as the loop clamps it: 0 counts as 1
    // minute.
    state.stale = SourceHealth::isStale(
        m_sourceHealth, now,
        minutes(std::clamp(m_settings.scanIntervalMinutes, 1LL, longestScanIntervalMinutes)));
    for (const auto& event : m_events) {
        const bool critical = event.severity() == Severity::critical;
        // Recent by when the user learnt of it, whatever its publication time.
        const bool recent = now - event.raisedAt <= iconRecentWindow ||
                            (event.notifiedAt && now - *event.notifiedAt <= iconRecentWindow);
        // A critical counts at any age, anything else only while recent; dismissed and snoozed
        // incidents never count.
        if (event.dismissed || event.isSnoozed(now) || (!critical && !recent)) {
            continue;
        }
        ++state.count;
        // The icon shows the highest severity among the counted incidents and none when nothing
        // counted.
        if (!state.severity || event.severity() > *state.severity) {
            state.severity = event.severity();
        }
        state.hasUndismissedCritical = state.hasUndismissedCritical || critical;
    }
    return state;
}

std::vector<const CyberEvent*>
EventStore::eventsWhere(const std::function<bool(const CyberEvent&)>& keep) const {
    std::vector<const CyberEvent*> kept;
    for (const CyberEvent& event : m_events) {
        if (keep(event)) {
            kept.push_back(&event);
        }
    }
    return kept;
}

std::vector<const CyberEvent*> EventStore::pinnedCriticals() const {
    const TimePoint now = m_clock.now();
    return eventsWhere(
        [&](const CyberEvent& event) { return isPinned(event) && !event.isSnoozed(now); });
}

std::vector<const CyberEvent*> EventStore::otherEvents() const {
    const TimePoint now = m_clock.now();
    // Unlike the icon, this keeps pinned criticals too: only dismissal and snoozing remove an
    // incident.
    return eventsWhere(
        [&](const CyberEvent& event) { return !event.dismissed && !event.isSnoozed(now); });
}

std::vector<CyberEvent> EventStore::snoozedEvents() const {
    const TimePoint now = m_clock.now();
    std::vector<CyberEvent> snoozed;
    std::copy_if(m_events.begin(), m_events.end(), std::back_inserter(snoozed),
                 [&](const CyberEvent& event) { return event.isSnoozed(now); });
    // Soonest wake first; equal times keep list order.
    std::stable_sort(snoozed.begin(), snoozed.end(), [](const CyberEvent& a, const CyberEvent& b) {
        return *a.snoozedUntil < *b.snoozedUntil;
    });
    return snoozed;
}

bool EventStore::inQuietHours() const {
    return QuietHours::contains(m_settings, localMinuteOfDay(m_clock.now()));
}

bool EventStore::criticalSoundAllowed() const {
    return QuietHours::soundAllowed(m_settings, localMinuteOfDay(m_clock.now()));
}

// Scan loop

void EventStore::start() {
    // stop() first, so a second start leaves one loop, and the bumped generation makes a cycle
    // already running drop its rescheduling.
    stop();
    const std::uint64_t generation = m_loopGeneration;
    m_scanTask =
        m_executor.schedule(seconds(0), guarded([this, generation] { scanCycle(generation); }));
    scheduleTick();
}

void EventStore::stop() {
    m_scanTask.cancel();
    m_tickTask.cancel();
    ++m_loopGeneration;
    // A rescan a settings change asked for is dropped with the loop it would restart.
    m_rescanAfterRefresh = false;
    // Only a fetch the loop started is asked to stop; a user's refresh runs to its end.
    if (m_isRefreshing && m_fetchForScanLoop) {
        m_fetchThread.request_stop();
    }
}

void EventStore::scanCycle(std::uint64_t generation) {
    beginRefresh(true, [this, generation] {
        // Stopped or restarted meanwhile: the newer loop schedules its own scans.
        if (generation != m_loopGeneration) {
            return;
        }
        const long long interval =
            std::clamp(m_settings.scanIntervalMinutes, 1LL, longestScanIntervalMinutes);
        // The next scan counts from when this one landed, not from when it began.
        m_scanTask = m_executor.schedule(minutes(interval),
                                         guarded([this, generation] { scanCycle(generation); }));
    });
}

void EventStore::scheduleTick() {
    // Each tick schedules the next; guarded ends the chain with the store, and stop() cancels it
    // through m_tickTask.
    m_tickTask = m_executor.schedule(tickPeriod, guarded([this] {
                                         tick();
                                         scheduleTick();
                                     }));
}

void EventStore::refresh(std::function<void()> done) {
    beginRefresh(false, std::move(done));
}

void EventStore::beginRefresh(bool forScanLoop, std::function<void()> done) {
    // One fetch at a time: a second request completes at once without a scan, so a caller waiting
    // on done is never left waiting.
    if (m_isRefreshing) {
        if (done) {
            done();
        }
        return;
    }
    setIsRefreshing(true);
    m_fetchForScanLoop = forScanLoop;
    // Kept so settingsChanged can compare what this fetch reads with newer settings.
    m_fetchSettings = m_settings;
    // Shared by the fetching thread and the failure to start it.
    auto finished = std::make_shared<std::function<void()>>(std::move(done));
    // Whatever the fetch throws ends this scan as failed, never the process, and the loop goes on.
    auto fetchThenPost = [this, alive = std::weak_ptr<int>(m_alive), fetch = m_fetch,
                          settings = m_settings, finished](std::stop_token stop) {
        std::optional<ScanResult> result;
        std::string failure;
        try {
            // The stop token lets stop() ask a loop fetch to end early.
            result = fetch(settings, stop);
        } catch (const std::exception& error) {
            failure = error.what();
        } catch (...) {
            failure = "unknown error";
        }
        // The result goes back through the executor, so finishRefresh changes the store there and
        // not on the fetch thread.
        m_executor.post([this, alive, result = std::move(result), failure = std::move(failure),
                         finished]() mutable {
            // The store may have gone while the fetch ran; its weak pointer is then expired.
            if (alive.expired()) {
                return;
            }
            if (result) {
                finishRefresh(std::move(*result), std::move(*finished));
                return;
            }
            failRefresh(failure);
            if (*finished) {
                (*finished)();
            }
        });
    };
    try {
        // Moving over the previous thread joins it; it has already posted its result and is
        // ending.
        m_fetchThread = std::jthread(std::move(fetchThenPost));
    } catch (const std::exception& error) {
        m_executor.post(guarded([this, reason = std::string(error.what()), finished] {
            failRefresh(reason);
            if (*finished) {
                (*finished)();
            }
        }));
    }
}

void EventStore::finishRefresh(ScanResult result, std::function<void()> done) {
    // Feeds are named first, so the health record and the statuses shown carry the titles.
    nameUserFeeds(result.statuses);
    recordSourceHealth(result.statuses);
    // Merged before the request, so the analysis sees this scan's items.
    merge(result.items);
    Analysis request;
    request.notify = true;
    request.statuses = std::move(result.statuses);
    // isRefreshing stays true until this analysis has landed, so the scan ends only once its
    // incidents show.
    request.landed.push_back([this, done = std::move(done)] {
        endRefresh();
        if (done) {
            done();
        }
    });
    analyse(std::move(request));
}

void EventStore::failRefresh(std::string reason) {
    // A failed scan leaves the statuses and lastChecked as they were.
    setLastScanError("The scan could not run: " + reason);
    endRefresh();
}

void EventStore::endRefresh() {
    setIsRefreshing(false);
    // A sources change made during the fetch restarts the loop now, which scans at once.
    if (m_rescanAfterRefresh) {
        m_rescanAfterRefresh = false;
        start();
    }
}

// The window is replaced only when it changes, so a scan that brings nothing new copies nothing.
void EventStore::merge(const std::vector<RawItem>& items) {
    // The scan's ids are indexed rather than the window's, which are many more.
    std::unordered_set<std::string_view> unknown;
    // unknown starts as the scan's ids and loses every id the window already has: scan {a, b, c}
    // over a window holding b adds a and c.
    unknown.reserve(items.size());
    for (const auto& item : items) {
        unknown.insert(item.id);
    }
    if (!unknown.empty()) {
        for (const auto& item : *m_allRaw) {
            unknown.erase(item.id);
        }
    }
    // observe runs first, so dated() sees this scan's sightings too.
    m_seen.observe(items, m_clock.now());
    std::vector<RawItem> added;
    for (const auto& item : items) {
        if (unknown.contains(item.id)) {
            added.push_back(m_seen.dated(item));
        }
    }
    const TimePoint windowStart = m_clock.now() - rawWindow;
    const auto expired = [&](const RawItem& item) { return item.published < windowStart; };
    // Nothing new, nothing expired and within the cap: the shared window stays untouched and
    // nothing is copied.
    if (added.empty() && m_allRaw->size() <= maxRawItems &&
        std::none_of(m_allRaw->begin(), m_allRaw->end(), expired)) {
        return;
    }
    // exclusive copies the window only when a job still holds it.
    std::vector<RawItem>& window = exclusive(m_allRaw);
    window.insert(window.end(), std::make_move_iterator(added.begin()),
                  std::make_move_iterator(added.end()));
    std::erase_if(window, expired);
    keepNewest(window, maxRawItems);
}

// Analysis

void EventStore::analyse(Analysis request) {
    // While an analysis runs, requests fold into one pending: flags OR together, the latest
    // statuses win and every landed callback is kept in order, so two scans meanwhile give one
    // follow-up with both callbacks.
    if (!m_nextAnalysis) {
        m_nextAnalysis = std::move(request);
    } else {
        m_nextAnalysis->rescoreAll = m_nextAnalysis->rescoreAll || request.rescoreAll;
        m_nextAnalysis->notify = m_nextAnalysis->notify || request.notify;
        if (request.statuses) {
            m_nextAnalysis->statuses = std::move(request.statuses);
        }
        for (auto& landed : request.landed) {
            m_nextAnalysis->landed.push_back(std::move(landed));
        }
    }
    // Only one analysis is on the worker at a time.
    if (!m_analysis) {
        startAnalysis();
    }
}

// Runs the next analysis on the window and the incidents, as they are now.
void EventStore::startAnalysis() {
    // When rerun after an edit, m_analysis still holds its request, which is kept rather than
    // replaced by the pending one.
    if (!m_analysis) {
        m_analysis = std::move(m_nextAnalysis);
        m_nextAnalysis.reset();
    }
    const bool rescoreAll = m_analysis->rescoreAll;
    // The job works on snapshots (shared window, shared events, a copy of the settings) and
    // carries the edit count from its start.
    m_worker.submit([this, alive = std::weak_ptr<int>(m_alive), pipeline = m_pipeline,
                     raw = std::shared_ptr<const std::vector<RawItem>>(m_allRaw),
                     current = sharedEvents(), settings = m_settings, now = m_clock.now(),
                     rescoreAll, edits = m_eventEdits]() -> Executor::Task {
        const std::vector<CyberEvent> known = knownIncidents(current, rescoreAll);
        auto events = pipeline->process(*raw, known, settings, now, rescoreAll).events;
        // The returned task brings the events back for analysisDone.
        return [this, alive, edits, events = std::move(events)]() mutable {
            if (!alive.expired()) {
                analysisDone(edits, std::move(events));
            }
        };
    });
}

void EventStore::analysisDone(std::uint64_t editsAtStart, std::vector<CyberEvent> events) {
    if (editsAtStart != m_eventEdits) {
        // The user dismissed or was reminded of incidents meanwhile: this result would undo
        // that, so the same analysis runs again from what they see now.
        startAnalysis();
        return;
    }
    Analysis done = std::move(*m_analysis);
    m_analysis.reset();
    // Only scan results carry statuses; a rescore for settings leaves lastChecked and the scan
    // error alone.
    if (done.statuses) {
        setStatuses(std::move(*done.statuses));
        setLastChecked(m_clock.now());
        setLastScanError(std::nullopt);
    }
    // The result replaces the list before commit, which expires and announces on it.
    setEvents(std::move(events));
    commit(done.notify);
    // Callbacks run after commit, so a refresh's done sees the saved, announced state.
    for (const auto& landed : done.landed) {
        landed();
    }
    // A request that came in meanwhile starts now.
    if (m_nextAnalysis && !m_analysis) {
        startAnalysis();
    }
}

// Commit

void EventStore::commit(bool notify) {
    const TimePoint now = m_clock.now();

    // History is taken before expiry, so an incident that expires still keeps its last state
    // there.
    setHistory(updatedHistory(now));

    // Expiry: pinned incidents never expire.
    std::vector<CyberEvent> events = std::move(m_events);
    // For example, an open non-critical updated 25 hours ago goes, an open critical stays, and one
    // dismissed 8 days ago goes.
    std::erase_if(events, [&](const CyberEvent& event) {
        if (!event.dismissed) {
            return event.severity() != Severity::critical && now - event.lastUpdated > openExpiry;
        }
        if (event.dismissedAt) {
            return now - *event.dismissedAt > dismissedExpiry;
        }
        return now - event.lastUpdated > openExpiry;
    });
    // Pinned first, then newest raised; stable_sort keeps ties in order.
    std::stable_sort(events.begin(), events.end(), [](const CyberEvent& a, const CyberEvent& b) {
        if (isPinned(a) != isPinned(b)) {
            return isPinned(a);
        }
        return a.raisedAt > b.raisedAt;
    });
    m_events = std::move(events);
    // announce changes notification fields, so it runs before publishing and saving.
    if (notify) {
        announce();
    }
    publish(m_propertyChanged.events);

    // The saved state includes what announce changed.
    save();
    if (m_onIconChange) {
        m_onIconChange(iconState());
    }
    m_changed.publish();
}

// A snoozed incident stays asleep unless it rose, and quiet hours hold back all but Critical.
void EventStore::announce() {
    const TimePoint now = m_clock.now();
    const int localMinute = localMinuteOfDay(now);
    std::vector<CyberEvent> decided;
    std::vector<Announcement> due;
    // Decided without anything to show: below what the user is told of, or held back.
    std::unordered_set<std::string> settled;
    for (auto& event : m_events) {
        if (event.dismissed) {
            continue;
        }
        const Severity severity = event.severity();
        // Already told at this severity or higher: skipped until it rises. An unset
        // notifiedSeverity reads as low.
        if (event.notified && severity <= event.notifiedSeverity.value_or(Severity::low)) {
            continue;
        }
        // An incident still in m_unshown had its decision reported earlier and is not reported
        // again.
        if (m_onNotifyDecision && !m_unshown.contains(event.id)) {
            decided.push_back(event);
        }
        // Not announced at all: settled and marked notified without anything being shown.
        if (!NotifyRules::announces(event, m_settings, now)) {
            settled.insert(event.id);
        } else if (NotifyRules::holdsBack(event, m_settings, localMinute)) {
            // Held back by quiet hours: settled now and summarised later by tick.
            event.heldBack = true;
            settled.insert(event.id);
        } else {
            due.push_back({event, severity == Severity::critical});
        }
    }
    std::vector<std::string> announced;
    for (const auto& announcement : due) {
        announced.push_back(announcement.event.id);
    }
    const std::unordered_set<std::string> shown = show(std::move(due));
    for (auto& event : m_events) {
        const bool wasShown = shown.contains(event.id);
        // Due but not shown stays un-notified, so the next commit tries it again.
        if (!wasShown && !settled.contains(event.id)) {
            continue;
        }
        if (wasShown) {
            event.heldBack = false;
        }
        m_unshown.erase(event.id);
        const Severity severity = event.severity();
        event.notified = true;
        event.notifiedAt = now;
        event.notifiedSeverity = severity;
        // A rise wakes a snoozed incident at once.
        event.snoozedUntil.reset();
        if (severity == Severity::critical) {
            // The notification counts as the first reminder.
            event.lastReminderAt = now;
        }
    }
    // Due but not shown goes into m_unshown, so its decision is not reported again.
    for (const std::string& id : announced) {
        if (!shown.contains(id)) {
            m_unshown.insert(id);
        }
    }
    // Decisions are reported after the state they describe has been updated.
    for (const auto& event : decided) {
        m_onNotifyDecision(event);
    }
}

std::unordered_set<std::string> EventStore::show(std::vector<Announcement> due) {
    // A caller that takes no summaries is told of each one.
    NotificationPlan plan = m_onNotifySummary ? Notifications::plan(std::move(due))
                                              : NotificationPlan{std::move(due), {}};
    std::unordered_set<std::string> shown;
    // No summary handler: every due incident stays single.
    for (const auto& [event, critical] : plan.single) {
        // With no notify handler an incident counts as shown; a handler returning false leaves it
        // unshown.
        if (!m_onNotify || m_onNotify(event, critical)) {
            shown.insert(event.id);
        }
    }
    // A summary is shown whole or not at all, as its handler answers.
    if (!plan.summary.empty() && m_onNotifySummary(plan.summary)) {
        for (const auto& event : plan.summary) {
            shown.insert(event.id);
        }
    }
    return shown;
}

// User operations

void EventStore::dismiss(const std::string& id) {
    CyberEvent* event = findByID(m_events, id);
    if (event == nullptr) {
        return;
    }
    event->dismissed = true;
    // dismissedAt starts the week to expiry and groups this into lastDismissed.
    event->dismissedAt = m_clock.now();
    // The edit makes an analysis already running rerun instead of undoing the dismissal.
    eventsEdited();
    commit(false);
}

std::vector<std::string> EventStore::dismissAllCritical() {
    // One time for all, so that they are restored together as the last dismissal.
    const TimePoint now = m_clock.now();
    std::vector<std::string> ids;
    for (auto& event : m_events) {
        if (isPinned(event)) {
            event.dismissed = true;
            event.dismissedAt = now;
            ids.push_back(event.id);
        }
    }
    eventsEdited();
    commit(false);
    return ids;
}

std::vector<std::string> EventStore::clearAll() {
    const TimePoint now = m_clock.now();
    std::vector<std::string> ids;
    for (auto& event : m_events) {
        // Only undismissed incidents take the new time, so restoring the returned ids undoes
        // exactly this clear.
        if (!event.dismissed) {
            event.dismissed = true;
            event.dismissedAt = now;
            ids.push_back(event.id);
        }
    }
    eventsEdited();
    commit(false);
    return ids;
}

std::size_t EventStore::restore(const std::vector<std::string>& ids) {
    const std::unordered_set<std::string> wanted(ids.begin(), ids.end());
    std::size_t restored = 0;
    for (auto& event : m_events) {
        // Ids not found or not dismissed are ignored; when none are restored, nothing is committed
        // or saved.
        if (event.dismissed && wanted.contains(event.id)) {
            event.dismissed = false;
            event.dismissedAt.reset();
            ++restored;
        }
    }
    if (restored > 0) {
        eventsEdited();
        commit(false);
    }
    return restored;
}

std::vector<std::string> EventStore::lastDismissed() const {
    std::optional<TimePoint> newest;
    for (const auto& event : m_events) {
        // The newest dismissal time is found first; every incident sharing it, such as
        // dismissAllCritical's batch, forms the last dismissal.
        if (event.dismissed && event.dismissedAt && (!newest || *event.dismissedAt > *newest)) {
            newest = event.dismissedAt;
        }
    }
    std::vector<std::string> ids;
    for (const auto& event : m_events) {
        // No dismissal with a time gives an empty list.
        if (newest && event.dismissed && event.dismissedAt == newest) {
            ids.push_back(event.id);
        }
    }
    return ids;
}

std::optional<TimePoint> EventStore::snooze(const std::string& id, std::chrono::seconds duration) {
    CyberEvent* event = findByID(m_events, id);
    if (event == nullptr) {
        return std::nullopt;
    }
    // The wake time is returned so the caller can show it.
    const TimePoint wakeAt = NotifyRules::wakeTime(*event, m_clock.now(), duration);
    event->snoozedUntil = wakeAt;
    eventsEdited();
    commit(false);
    return wakeAt;
}

bool EventStore::wake(const std::string& id) {
    CyberEvent* event = findByID(m_events, id);
    // An incident not snoozed, or whose snooze has passed, gives false and saves nothing.
    if (event == nullptr || !event->isSnoozed(m_clock.now())) {
        return false;
    }
    event->snoozedUntil.reset();
    eventsEdited();
    commit(false);
    return true;
}

void EventStore::markSeen(const std::string& id) {
    CyberEvent* event = findByID(m_events, id);
    // Nothing to clear, nothing committed.
    if (event == nullptr || !event->seenScore) {
        return;
    }
    event->seenScore.reset();
    eventsEdited();
    commit(false);
}

void EventStore::updateSettings(const std::function<void(Settings&)>& change) {
    // Unlike settingsChanged, this saves without rescoring or restarting the loop.
    change(m_settings);
    publish(m_propertyChanged.settings);
    SettingsIO::saveTo(m_dataFolder, m_settings);
    m_changed.publish();
}

void EventStore::setSettings(Settings settings) {
    // Neither saved nor rescored here.
    m_settings = std::move(settings);
    publish(m_propertyChanged.settings);
}

void EventStore::dismissSettingsReport() {
    m_settingsReport = {};
    m_changed.publish();
}

void EventStore::settingsChanged() {
    SettingsIO::saveTo(m_dataFolder, m_settings);
    Analysis rescore;
    // A full rescore rebuilds every incident under the new settings.
    rescore.rescoreAll = true;
    analyse(std::move(rescore));
    if (!m_isRefreshing) {
        // Not scanning: the loop restarts, scanning at once with the new interval.
        start();
        return;
    }
    // A running scan is never cancelled for a settings change: it finishes, scored with the new
    // settings, and when it fetched other sources than they name, a new scan follows at once.
    if (!fetchesTheSameSources(m_fetchSettings, m_settings)) {
        m_rescanAfterRefresh = true;
    }
}

// Reminders

void EventStore::tick() {
    const TimePoint now = m_clock.now();
    // In seconds as a double, so that no setting can overflow the comparison.
    const double interval = double(m_settings.criticalReminderMinutes) * 60;
    // Snoozes are woken first, so a snooze that just ended can be reminded this tick.
    const bool woke = wakeSnoozed(now);
    std::vector<CyberEvent> due;
    for (const auto& event : m_events) {
        if (isPinned(event) && !event.isSnoozed(now) &&
            secondsBetween(event.lastReminderAt.value_or(event.raisedAt), now) >= interval) {
            // The first reminder counts from raisedAt; for example, 30 reminder minutes give 1800
            // seconds.
            due.push_back(event);
        }
    }
    if (!due.empty()) {
        std::unordered_set<std::string> dueIDs;
        for (const auto& event : due) {
            dueIDs.insert(event.id);
        }
        // The stored incidents get the new time; due holds copies for the callback.
        for (auto& event : m_events) {
            if (dueIDs.contains(event.id)) {
                event.lastReminderAt = now;
            }
        }
        eventsEdited();
        publish(m_propertyChanged.events);
        if (m_onCriticalReminder) {
            m_onCriticalReminder(due);
        }
    }
    // Held-back incidents are summarised only once quiet hours are over.
    const bool summarised =
        !inQuietHours() && std::any_of(m_events.begin(), m_events.end(),
                                       [](const CyberEvent& event) { return event.heldBack; });
    if (summarised) {
        summariseHeldBack();
    }
    // A failed save is tried again every minute, so the state on disk catches up once it can.
    if (!due.empty() || woke || summarised || m_saveError) {
        save();
    }
    if (m_onIconChange) {
        m_onIconChange(iconState());
    }
    m_changed.publish();
}

bool EventStore::wakeSnoozed(TimePoint now) {
    bool woke = false;
    for (auto& event : m_events) {
        // A snooze that has passed is cleared, so each wake is counted once.
        if (event.snoozedUntil && !event.isSnoozed(now)) {
            event.snoozedUntil.reset();
            woke = true;
        }
    }
    if (woke) {
        eventsEdited();
        publish(m_propertyChanged.events);
    }
    return woke;
}

// What quiet hours held back, in one summary; dismissed incidents no longer count.
void EventStore::summariseHeldBack() {
    NotifyRules::HeldBack held;
    for (auto& event : m_events) {
        if (event.heldBack && !event.dismissed) {
            // Counted per severity number; dismissed incidents are left out.
            ++held.bySeverity[std::size_t(SeverityInfo::number(event.severity()))];
        }
        // Every flag is cleared, dismissed ones too, so nothing is summarised twice.
        event.heldBack = false;
    }
    eventsEdited();
    publish(m_propertyChanged.events);
    if (m_onQuietHoursSummary && !held.empty()) {
        m_onQuietHoursSummary(held);
    }
}

// Persistence and publishing

// A user's feed goes by its own title once fetched, kept in feedTitles.json for the next start;
// a title the user's imported feed list gave it wins.
void EventStore::nameUserFeeds(std::vector<SourceStatus>& statuses) {
    constexpr std::string_view prefix = "extra:";
    std::optional<FeedTitles::Titles> titles;
    bool added = false;
    for (SourceStatus& status : statuses) {
        // Only user feeds, marked by the "extra:" prefix, that reported a title.
        if (!status.id.starts_with(prefix) || !status.title) {
            continue;
        }
        if (!titles) {
            // The file is read at most once per call and only when needed.
            titles = FeedTitles::load(m_dataFolder);
        }
        // Keyed without the prefix; operator[] adds an empty entry for a feed seen the first time.
        std::string& title = (*titles)[status.id.substr(prefix.size())];
        if (title.empty()) {
            title = *status.title;
            added = true;
        }
        // A stored title wins over the fetched one.
        status.name = title;
    }
    if (added) {
        // Only a name: a failed write costs the title until the next scan finds it again.
        FeedTitles::save(m_dataFolder, *titles);
    }
}

// The file only adds to what a scan shows: a failed write costs the next start its history, so it
// is not reported as the events file's would be. It is written on the worker, in order with the
// events file, since a sync to a busy disk can take longer than a frame.
void EventStore::recordSourceHealth(const std::vector<SourceStatus>& statuses) {
    // Updated before the job, which saves a copy of the new entries.
    m_sourceHealth = SourceHealth::updated(std::move(m_sourceHealth), statuses, m_clock.now());
    m_worker.submit([folder = m_dataFolder, entries = m_sourceHealth]() -> Executor::Task {
        try {
            SourceHealth::save(folder, entries);
        } catch (const std::system_error&) {
        }
        // Failures are dropped, and the empty task gives the executor nothing to run.
        return Executor::Task();
    });
    publish(m_propertyChanged.sourceHealth);
}

void EventStore::save() {
    // Saves coalesce: while one runs, further calls only mark one more due, which saved() starts.
    m_saveDue = true;
    if (!m_saving) {
        startSave();
    }
}

// Hands the state to the worker, which writes it while the main thread goes on.
void EventStore::startSave() {
    m_saveDue = false;
    try {
        // If the original cannot be kept, the save is reported failed and skipped, so the
        // unreadable file stays as it is.
        keepUnreadableOriginal();
    } catch (const std::system_error& failure) {
        saved(failure.code().message());
        return;
    }
    m_saving = true;
    // The job writes a snapshot, so the main thread goes on changing state while it writes.
    m_worker.submit([this, alive = std::weak_ptr<int>(m_alive), path = m_eventsPath,
                     events = sharedEvents(),
                     raw = std::shared_ptr<const std::vector<RawItem>>(m_allRaw),
                     history = m_history, seen = m_seen.snapshot()]() -> Executor::Task {
        return [this, alive, error = writeEvents(path, events, *raw, history, *seen)] {
            if (!alive.expired()) {
                saved(error);
            }
        };
    });
}

void EventStore::saved(std::optional<std::string> error) {
    m_saving = false;
    // Published only on a change, so repeated failures with one message signal once.
    if (error != m_saveError) {
        m_saveError = std::move(error);
        publish(m_propertyChanged.saveError);
    }
    // A save asked for while writing runs now, with the latest state.
    if (m_saveDue) {
        startSave();
    }
}

// A file that did not load whole is never written over: the first save keeps it beside.
void EventStore::keepUnreadableOriginal() {
    // Nothing to keep, or kept already: this acts at most once per load problem.
    if (!m_loadProblem || m_loadProblem->keptAs) {
        return;
    }
    std::error_code ignored;
    const auto status = std::filesystem::symlink_status(m_eventsPath, ignored);
    // Nothing at the path, or a directory, means no file to keep.
    if (!std::filesystem::exists(status) || std::filesystem::is_directory(status)) {
        return;
    }
    m_loadProblem->keptAs = FileIO::keepBeside(m_eventsPath, FileIO::unreadableTag(m_clock.now()));
    publish(m_propertyChanged.loadProblem);
}

void EventStore::setEvents(std::vector<CyberEvent> events) {
    m_events = std::move(events);
    publish(m_propertyChanged.events);
}

void EventStore::setHistory(EventsFile::SharedEvents history) {
    m_history = std::move(history);
    // The cached copy is dropped; history() rebuilds it on the next call.
    m_historyView.reset();
    publish(m_propertyChanged.history);
}

const std::vector<CyberEvent>& EventStore::history() const {
    if (!m_historyView) {
        m_historyView.emplace();
        m_historyView->reserve(m_history.size());
        for (const auto& event : m_history) {
            m_historyView->push_back(*event);
        }
    }
    return *m_historyView;
}

EventsFile::SharedEvents EventStore::sharedEvents() const {
    // An incident equal to its history entry reuses that shared entry, so only changed incidents
    // are copied.
    std::unordered_map<std::string_view, const std::shared_ptr<const CyberEvent>*> stored;
    stored.reserve(m_history.size());
    for (const auto& entry : m_history) {
        // try_emplace keeps the first entry for an id.
        stored.try_emplace(entry->id, &entry);
    }
    EventsFile::SharedEvents events;
    events.reserve(m_events.size());
    for (const auto& event : m_events) {
        const auto found = stored.find(event.id);
        if (found != stored.end() && **found->second == event) {
            events.push_back(*found->second);
        } else {
            events.push_back(std::make_shared<const CyberEvent>(event));
        }
    }
    return events;
}

// Entries are shared, so only an incident that changed is copied: a Dismiss copies one.
EventsFile::SharedEvents EventStore::updatedHistory(TimePoint now) const {
    EventsFile::SharedEvents history;
    history.reserve(m_history.size() + m_events.size());
    std::unordered_map<std::string_view, std::size_t> indexByID;
    for (const auto& entry : m_history) {
        // Only the first entry per id is kept; later duplicates drop out.
        if (indexByID.try_emplace(entry->id, history.size()).second) {
            history.push_back(entry);
        }
    }
    for (const auto& event : m_events) {
        const auto [it, inserted] = indexByID.try_emplace(event.id, history.size());
        if (inserted) {
            history.push_back(std::make_shared<const CyberEvent>(event));
        } else if (*history[it->second] != event) {
            history[it->second] = std::make_shared<const CyberEvent>(event);
        }
    }
    // Older than 30 days goes, then newest first, then the cap cuts the oldest.
    std::erase_if(history,
                  [&](const auto& event) { return now - event->raisedAt > historyWindow; });
    std::stable_sort(history.begin(), history.end(),
                     [](const auto& a, const auto& b) { return a->raisedAt > b->raisedAt; });
    if (history.size() > maxHistory) {
        history.erase(history.begin() + std::ptrdiff_t(maxHistory), history.end());
    }
    return history;
}

void EventStore::setStatuses(std::vector<SourceStatus> statuses) {
    m_statuses = std::move(statuses);
    publish(m_propertyChanged.statuses);
}

void EventStore::setLastChecked(TimePoint time) {
    m_lastChecked = time;
    publish(m_propertyChanged.lastChecked);
}

void EventStore::setIsRefreshing(bool refreshing) {
    m_isRefreshing = refreshing;
    publish(m_propertyChanged.isRefreshing);
}

void EventStore::setLastScanError(std::optional<std::string> error) {
    // Published only when it changes.
    if (m_lastScanError != error) {
        m_lastScanError = std::move(error);
        publish(m_propertyChanged.lastScanError);
    }
}

template <typename T>
std::vector<T>& EventStore::exclusive(std::shared_ptr<std::vector<T>>& snapshot) {
    // Sole owner: written in place; otherwise copied, so jobs reading the old vector keep it
    // unchanged.
    if (snapshot.use_count() == 1) {
        // Pairs with the release of the last job's reference: its reads happen before our writes.
        std::atomic_thread_fence(std::memory_order_acquire);
    } else {
        snapshot = std::make_shared<std::vector<T>>(*snapshot);
    }
    return *snapshot;
}

void EventStore::publish(const Signal<>& property) const {
    // Every property change also fires the general change signal.
    property.publish();
    m_changed.publish();
}

} // namespace korvane
