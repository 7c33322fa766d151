#pragma once

#include "ingestion/Ingestor.hpp"
#include "model/CyberEvent.hpp"
#include "model/IconState.hpp"
#include "model/RawItem.hpp"
#include "model/ScanResult.hpp"
#include "model/Settings.hpp"
#include "model/SettingsIO.hpp"
#include "model/SourceStatus.hpp"
#include "pipeline/Pipeline.hpp"
#include "runtime/Clock.hpp"
#include "runtime/Executor.hpp"
#include "runtime/Signal.hpp"
#include "runtime/Worker.hpp"
#include "store/EventsFile.hpp"
#include "store/Notifications.hpp"
#include "store/NotifyRules.hpp"
#include "store/SeenItems.hpp"
#include "store/SourceHealth.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace korvane {

// Fetches every enabled source of the settings. Runs off the main thread; it must not throw
// (failed sources come back as statuses) and should return early once stop is requested.
using FetchFunction = std::function<ScanResult(const Settings&, std::stop_token)>;

// The real fetch: one Ingestor::scan of the bundle's enabled sources, with the given options
// (progress, time limit). The clock must outlive the function.
FetchFunction ingestorFetch(const Clock& clock, std::filesystem::path bundle,
                            Ingestor::FetchOptions options = {});

// The single owner of the live state: current incidents, the 30-day history, source statuses,
// settings and the 72-hour window of raw items. It persists to events.json and runs the scan and
// reminder loops. Its state lives on the executor's thread; the fetch runs on a thread of its own,
// and analysing the window and saving run on the worker, on shared snapshots, so the main thread
// only swaps their results in.
class EventStore {
public:
    struct PropertySignals {
        Signal<> events;
        Signal<> history;
        Signal<> statuses;
        Signal<> sourceHealth;
        Signal<> lastChecked;
        Signal<> isRefreshing;
        Signal<> settings;
        Signal<> loadProblem;
        Signal<> saveError;
        Signal<> lastScanError;
    };

    // Why events.json did not load whole at construction, and where the original was kept once a
    // save replaced it (a folder in its place is never moved).
    struct LoadProblem {
        EventsFile::Problem problem;
        std::optional<std::filesystem::path> keptAs;
    };

    // Bounds on what the store keeps, whatever the sources send: the raw window keeps its newest
    // items and the history its newest incidents.
    static constexpr std::size_t maxRawItems = 20'000;
    static constexpr std::size_t maxHistory = 10'000;

    // Returns whether the notification was shown; one that was not is tried again at the next
    // commit.
    using NotifyCallback = std::function<bool(const CyberEvent&, bool critical)>;
    // A burst of announcements from one scan, worst first; returns whether it was shown.
    using SummaryCallback = std::function<bool(const std::vector<CyberEvent>&)>;
    using ReminderCallback = std::function<void(const std::vector<CyberEvent>&)>;
    using IconCallback = std::function<void(const IconState&)>;
    using DecisionCallback = std::function<void(const CyberEvent&)>;
    using HeldBackCallback = std::function<void(const NotifyRules::HeldBack&)>;

    // Loads settings.json (SettingsIO::open, on top of defaults) and events.json from dataFolder,
    // where it also saves them; starts nothing. Every scan calls fetch (ingestorFetch for the real
    // sources). Analysis and saves run on worker. The executor and the worker must outlive the
    // store.
    EventStore(std::shared_ptr<const Pipeline> pipeline, std::filesystem::path dataFolder,
               Executor& executor, const Clock& clock, FetchFunction fetch,
               const Settings& defaults = {}, Worker& worker = inlineWorker());
    // Waits for the worker and writes what is not saved yet (flush()).
    ~EventStore();
    EventStore(const EventStore&) = delete;
    EventStore& operator=(const EventStore&) = delete;

    const std::vector<CyberEvent>& events() const { return m_events; }
    // Built from the shared entries when first read after a change.
    const std::vector<CyberEvent>& history() const;
    // The same incidents as the store shares them, for readers that need no copy (the popover's
    // History tab); they hold until the next change.
    const EventsFile::SharedEvents& historyEntries() const { return m_history; }
    const std::vector<SourceStatus>& statuses() const { return m_statuses; }
    // Each source's last result and last success, across restarts.
    const SourceHealth::Entries& sourceHealth() const { return m_sourceHealth; }
    std::optional<TimePoint> lastChecked() const { return m_lastChecked; }
    bool isRefreshing() const { return m_isRefreshing; }
    // Why the latest scan could not run at all (its fetch failed as a whole); absent once a scan
    // has run. The statuses and incidents of the scan before stay as they were.
    const std::optional<std::string>& lastScanError() const { return m_lastScanError; }
    const Settings& settings() const { return m_settings; }
    const std::vector<RawItem>& allRaw() const { return *m_allRaw; }
    // What the incidents are grouped and scored with.
    const Pipeline& pipeline() const { return *m_pipeline; }
    // What was wrong with settings.json when the store loaded it, until dismissed.
    const SettingsIO::Report& settingsReport() const { return m_settingsReport; }
    void dismissSettingsReport();
    const std::filesystem::path& eventsFile() const { return m_eventsPath; }
    const std::optional<LoadProblem>& loadProblem() const { return m_loadProblem; }
    // Why the last save failed, in the system's words; absent once a save succeeds. The state in
    // memory is then newer than the file.
    const std::optional<std::string>& saveError() const { return m_saveError; }

    // One signal per property, published whenever it is assigned, and the store-wide signal,
    // published with each of them and at the end of every commit, tick and settings update.
    const PropertySignals& propertyChanged() const { return m_propertyChanged; }
    const Signal<>& changed() const { return m_changed; }

    // A scan's announcements: one call each, or, for more than Notifications::burstLimit, one
    // summary call instead.
    void setOnNotify(NotifyCallback callback) { m_onNotify = std::move(callback); }
    void setOnNotifySummary(SummaryCallback callback) { m_onNotifySummary = std::move(callback); }
    void setOnCriticalReminder(ReminderCallback callback) {
        m_onCriticalReminder = std::move(callback);
    }
    void setOnIconChange(IconCallback callback) { m_onIconChange = std::move(callback); }
    // Called after onNotify, once for every incident whose notify decision a scan's commit took
    // (new, or risen in severity), whatever its severity and whether or not it was announced or
    // shown; with the incident as it was before the decision.
    void setOnNotifyDecision(DecisionCallback callback) {
        m_onNotifyDecision = std::move(callback);
    }
    // Called by the first tick after quiet hours end with what they held back.
    void setOnQuietHoursSummary(HeldBackCallback callback) {
        m_onQuietHoursSummary = std::move(callback);
    }

    // Snoozed incidents count nowhere until they wake.
    IconState iconState() const;
    // Undismissed Critical incidents that are not snoozed, in display order. These two point into
    // events(), so they hold until the next change; the popover redraws from them without copying
    // every open incident with its items.
    std::vector<const CyberEvent*> pinnedCriticals() const;
    // Every undismissed incident that is not snoozed (Critical ones included), in display order.
    std::vector<const CyberEvent*> otherEvents() const;
    // The snoozed incidents, the soonest to wake first.
    std::vector<CyberEvent> snoozedEvents() const;
    // Whether the user's quiet hours hold now, and whether a Critical alert may sound now.
    bool inQuietHours() const;
    bool criticalSoundAllowed() const;

    // (Re)starts the scan loop (a scan at once, then one per interval) and the minute tick.
    void start();
    // Cancels both loops; a fetch the scan loop started is asked to stop, and its result is still
    // applied.
    void stop();
    // One scan unless one is running already; done (if given) runs on the main thread once this
    // scan is applied, or at once when it did not start. A scan is refreshing until its items are
    // analysed and its incidents published.
    void refresh(std::function<void()> done = {});
    // Blocks until the worker is idle and the newest state is on disk, as a quit needs; results
    // of analyses still waiting for the main thread are dropped.
    void flush();

    void dismiss(const std::string& id);
    // Both return the ids they dismissed, for an undo.
    std::vector<std::string> dismissAllCritical();
    std::vector<std::string> clearAll();
    // Brings dismissed incidents back; returns how many were dismissed and are now restored.
    std::size_t restore(const std::vector<std::string>& ids);
    // The incidents dismissed last, together (one dismissal, "Clear all" or "Dismiss all").
    std::vector<std::string> lastDismissed() const;
    // Hides a current incident until the time passes (a Critical one for at most 8 hours), it
    // rises in severity, or wake() is called. The wake time, or absent when there is no current
    // incident of that id.
    std::optional<TimePoint> snooze(const std::string& id, std::chrono::seconds duration);
    // False when no current incident of that id is snoozed.
    bool wake(const std::string& id);
    // The user has seen the incident's score as it is now, so what changed is told from here on.
    void markSeen(const std::string& id);
    // Edits the live settings and saves them; no re-scoring.
    void updateSettings(const std::function<void(Settings&)>& change);
    // Replaces the live settings without saving, as the settings window does while the user edits;
    // settingsChanged() follows once editing stops.
    void setSettings(Settings settings);
    // Saves the settings, re-scores every raw item with them and restarts the loops; a running
    // scan is left to finish, and is followed by a new one when the sources changed.
    void settingsChanged();

private:
    // What an analysis of the raw window is for. Requests made while one runs are merged into
    // the next one.
    struct Analysis {
        bool rescoreAll = false;
        bool notify = false;
        // A scan's statuses, published with its incidents.
        std::optional<std::vector<SourceStatus>> statuses;
        // Run on the main thread once the incidents are published.
        std::vector<std::function<void()>> landed;
    };

    // Wraps a task so that it does nothing once the store is gone.
    Executor::Task guarded(std::function<void()> task) const;
    std::vector<const CyberEvent*>
    eventsWhere(const std::function<bool(const CyberEvent&)>& keep) const;
    void beginRefresh(bool forScanLoop, std::function<void()> done);
    void finishRefresh(ScanResult result, std::function<void()> done);
    void failRefresh(std::string reason);
    void endRefresh();
    void scanCycle(std::uint64_t generation);
    void scheduleTick();
    void merge(const std::vector<RawItem>& items);
    void analyse(Analysis request);
    void startAnalysis();
    void analysisDone(std::uint64_t editsAtStart, std::vector<CyberEvent> events);
    void commit(bool notify);
    // Takes the notify decisions of a scan's commit: shows what is due and marks it notified once
    // shown; the forwarder hears of each decision once.
    void announce();
    // One notification each, or one summary for a burst; the ids of those shown.
    std::unordered_set<std::string> show(std::vector<Announcement> due);
    // The user changed incidents: an analysis under way started from an older state.
    void eventsEdited() { ++m_eventEdits; }
    // Clears the snoozes that have run out; true when one did.
    bool wakeSnoozed(TimePoint now);
    void summariseHeldBack();
    void recordSourceHealth(const std::vector<SourceStatus>& statuses);
    void nameUserFeeds(std::vector<SourceStatus>& statuses);
    void tick();
    void save();
    void startSave();
    void saved(std::optional<std::string> error);
    void keepUnreadableOriginal();

    void setEvents(std::vector<CyberEvent> events);
    void setHistory(EventsFile::SharedEvents history);
    void setStatuses(std::vector<SourceStatus> statuses);
    void setLastChecked(TimePoint time);
    void setIsRefreshing(bool refreshing);
    void setLastScanError(std::optional<std::string> error);
    void publish(const Signal<>& property) const;
    // The current incidents as shared entries, each one the history holds unchanged reused.
    EventsFile::SharedEvents sharedEvents() const;
    // The stored incidents updated by the current ones, within 30 days, newest first.
    EventsFile::SharedEvents updatedHistory(TimePoint now) const;
    // The snapshot itself when no job holds it any more, else a copy in its place.
    template <typename T>
    static std::vector<T>& exclusive(std::shared_ptr<std::vector<T>>& snapshot);

    std::shared_ptr<const Pipeline> m_pipeline;
    std::filesystem::path m_dataFolder;
    std::filesystem::path m_eventsPath;
    Executor& m_executor;
    const Clock& m_clock;
    FetchFunction m_fetch;
    Worker& m_worker;

    std::vector<CyberEvent> m_events;
    // The jobs on the worker share the history's entries, which never change: a commit replaces
    // only the entries of incidents that changed.
    EventsFile::SharedEvents m_history;
    mutable std::optional<std::vector<CyberEvent>> m_historyView;
    std::vector<SourceStatus> m_statuses;
    SourceHealth::Entries m_sourceHealth;
    std::optional<TimePoint> m_lastChecked;
    bool m_isRefreshing = false;
    std::optional<std::string> m_lastScanError;
    Settings m_settings;
    SettingsIO::Report m_settingsReport;
    // Shared with the jobs on the worker; changed in place only while no job holds it
    // (exclusive()).
    std::shared_ptr<std::vector<RawItem>> m_allRaw = std::make_shared<std::vector<RawItem>>();
    SeenItems m_seen;
    std::optional<LoadProblem> m_loadProblem;
    std::optional<std::string> m_saveError;

    PropertySignals m_propertyChanged;
    Signal<> m_changed;
    NotifyCallback m_onNotify;
    SummaryCallback m_onNotifySummary;
    ReminderCallback m_onCriticalReminder;
    IconCallback m_onIconChange;
    DecisionCallback m_onNotifyDecision;
    HeldBackCallback m_onQuietHoursSummary;

    TaskHandle m_scanTask;
    TaskHandle m_tickTask;
    // Bumped by stop(), so a scan that was fetching when its loop stopped does not schedule the
    // next one.
    std::uint64_t m_loopGeneration = 0;
    bool m_fetchForScanLoop = false;
    // What the running fetch was given.
    Settings m_fetchSettings;
    bool m_rescanAfterRefresh = false;
    // Tasks hold this weakly to find out whether the store still exists.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    std::jthread m_fetchThread;

    // The analysis on the worker, and the one to run after it.
    std::optional<Analysis> m_analysis;
    std::optional<Analysis> m_nextAnalysis;
    std::uint64_t m_eventEdits = 0;
    // Saves coalesce: while one is on the worker, later changes only mark the state as due, and
    // the newest state is saved once it ends.
    bool m_saveDue = false;
    bool m_saving = false;
    // Incidents decided on but not shown yet: shown at a later commit, never forwarded twice.
    std::unordered_set<std::string> m_unshown;
};

} // namespace korvane
