#include "shell/StallProbe.hpp"

#include "store/EventStore.hpp"

#include <iostream>

namespace korvane {

StallProbe::StallProbe(EventStore& store)
    : m_store(store) {
    m_clock.start();
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &StallProbe::onBeat);
    m_timer.start(beat);
    m_refreshing = m_store.propertyChanged().isRefreshing.connect([this] { onRefreshing(); });
}

void StallProbe::onBeat() {
    const qint64 now = m_clock.elapsed();
    m_longest = std::max(m_longest, now - m_lastBeat);
    m_lastBeat = now;
}

void StallProbe::onRefreshing() {
    if (m_scanSeen || m_store.isRefreshing()) {
        return;
    }
    m_scanSeen = true;
    // Reported from the next beat, so the publishing that ends the scan is counted.
    QTimer::singleShot(0, this, [this] {
        onBeat();
        report("first scan");
        const std::vector<CyberEvent> open = m_store.otherEvents();
        if (open.empty()) {
            return;
        }
        m_store.dismiss(open.front().id);
        QTimer::singleShot(dismissWindow, this, [this] {
            report("dismiss");
            QTimer::singleShot(settleWindow, this, [this] {
                report("settle");
                // Its own wake-ups would count in the idle figures measured next.
                m_timer.stop();
            });
        });
    });
}

void StallProbe::report(const char* phase) {
    onBeat();
    std::cerr << "stall: " << phase << ": " << m_longest << " ms" << std::endl;
    m_longest = 0;
}

} // namespace korvane
