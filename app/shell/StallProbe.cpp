/*
 * Measures main-thread stalls by running a 10 ms precise timer and keeping the largest gap seen
 * between two beats; report prints that maximum and resets it. The phases chain through
 * single-shot timers. The store's isRefreshing signal starts the first-scan report and a
 * dismissal, and popoverOpened starts its own window and dismissal. The last step of each chain
 * stops the heartbeat.
 */
#include "shell/StallProbe.hpp"

#include "store/EventStore.hpp"

#include <algorithm>
#include <iostream>

namespace korvane {

StallProbe::StallProbe(EventStore& store)
    : m_store(store) {
    m_clock.start();
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &StallProbe::onBeat);
    restart();
    // The connection is kept in m_refreshing; every change arrives here, but only the first
    // finished scan acts.
    m_refreshing = m_store.propertyChanged().isRefreshing.connect([this] { onRefreshing(); });
}

void StallProbe::onBeat() {
    const qint64 now = m_clock.elapsed();
    // With beats at 10 and 60 ms, the 50 ms gap becomes m_longest when it is larger than any
    // earlier gap.
    m_longest = std::max(m_longest, now - m_lastBeat);
    m_lastBeat = now;
}

void StallProbe::restart() {
    m_lastBeat = m_clock.elapsed();
    m_longest = 0;
    m_timer.start(beat);
}

void StallProbe::onRefreshing() {
    // Ignores changes while refreshing is still under way, and any change after the first finished
    // scan.
    if (m_scanSeen || m_store.isRefreshing()) {
        return;
    }
    m_scanSeen = true;
    // Reported from the next beat, so the publishing that ends the scan is counted.
    QTimer::singleShot(0, this, [this] {
        onBeat();
        report("first scan");
        dismissTop("dismiss", [this] {
            QTimer::singleShot(settleWindow, this, [this] {
                report("settle");
                // Its own wake-ups would count in the idle figures measured next.
                m_timer.stop();
            });
        });
    });
}

void StallProbe::popoverOpened() {
    if (m_popoverSeen) {
        return;
    }
    m_popoverSeen = true;
    // Resets the gap so the popover's report covers only the time since opening. It also starts
    // the heartbeat again after the settle phase has stopped it.
    restart();
    QTimer::singleShot(openingWindow, this, [this] {
        report("opening the popover");
        dismissTop("dismiss with the popover open", [this] { m_timer.stop(); });
    });
}

void StallProbe::dismissTop(const char* phase, std::function<void()> then) {
    const std::vector<const CyberEvent*> open = m_store.otherEvents();
    // With no open incident, nothing is dismissed or reported, and then is never called.
    if (open.empty()) {
        return;
    }
    const std::string id = open.front()->id;
    m_store.dismiss(id);
    QTimer::singleShot(dismissWindow, this, [this, phase, then = std::move(then)] {
        report(phase);
        then();
    });
}

void StallProbe::report(const char* phase) {
    // A beat is taken first, so the gap up to this moment counts even if the timer fired late.
    onBeat();
    std::cerr << "stall: " << phase << ": " << m_longest << " ms" << std::endl;
    m_longest = 0;
}

} // namespace korvane
