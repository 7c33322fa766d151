/*
 * Builds the shared pieces of the view tests: a fixed virtual now, synthetic incidents dated
 * relative to it, and a store fixture that writes its starting files into a temporary folder
 * before opening a store over them. The fixture's scanner returns the public `scan` member on
 * every scan, filtered by the settings the store passes in, so tests set `scan` before calling
 * scanNow. settle drains queued events and deferred deletions between steps.
 */
#include "ViewTestSupport.hpp"

#include "model/SettingsIO.hpp"
#include "store/Composition.hpp"
#include "store/EventsFile.hpp"

#include <QCoreApplication>
#include <algorithm>

namespace korvane::test {

TimePoint testNow() {
    return utcTime(2026, 3, 1, 12);
}

// Every timestamp on the event and on its items is the same instant, testNow() minus age. An empty
// sourceNames leaves the event with no sources. Item ids join id and name, so "a" and "Wire" give
// "a-Wire".
CyberEvent incident(const std::string& id, Severity severity, std::chrono::seconds age,
                    const std::vector<std::string>& sourceNames) {
    CyberEvent event;
    event.id = id;
    event.headline = "Incident " + id;
    event.summary = "";
    event.url = "https://news.example/" + id;
    for (const auto& name : sourceNames) {
        RawItem item;
        item.id = id + "-" + name;
        item.sourceID = "wire";
        item.sourceName = name;
        item.title = event.headline;
        item.url = event.url;
        item.published = testNow() - age;
        event.sources.push_back(item);
    }
    event.firstSeen = testNow() - age;
    event.lastUpdated = testNow() - age;
    event.raisedAt = testNow() - age;
    event.confirmation = Confirmation::reported;
    event.breakdown.severity = severity;
    return event;
}

StoreFixture::StoreFixture(const std::vector<CyberEvent>& events,
                           const std::vector<CyberEvent>& history,
                           const std::optional<Settings>& settings)
    : m_executor(testNow()) {
    // Settings are written only when given; without them no settings file exists before the store
    // first opens.
    if (settings) {
        SettingsIO::saveTo(folder(), *settings);
    }
    // The events file is written before reopen so that the first store reads these incidents and
    // this history.
    EventsFile::save(folder() / "events.json", events, {}, history);
    reopen();
}

void StoreFixture::reopen() {
    // Resetting first drops the old store before the new one opens over the same folder, so the
    // two never coexist.
    m_store.reset();
    m_store = Composition::openStore(
        {folder(), KORVANE_VIEW_FIXTURES "/Korvane_KorvaneCore.bundle"}, m_executor,
        m_executor.clock(), [this](const Settings& current, std::stop_token) {
            ScanResult result = scan;
            // With "b" in disabledSourceIDs and statuses a, b and c, the result keeps a and c.
            std::erase_if(result.statuses, [&](const SourceStatus& status) {
                return std::find(current.disabledSourceIDs.begin(), current.disabledSourceIDs.end(),
                                 status.id) != current.disabledSourceIDs.end();
            });
            return result;
        });
}

void StoreFixture::scanNow() {
    // refresh hands its work to the manual executor; waitForPost runs it until the result is
    // posted back, and a false return fails the test and leaves this function through QVERIFY.
    m_store->refresh();
    QVERIFY(m_executor.waitForPost());
}

void settle() {
    QCoreApplication::processEvents();
    // processEvents does not run deferred deletions, so they are sent explicitly to remove widgets
    // scheduled with deleteLater.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace korvane::test
