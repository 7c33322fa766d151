#pragma once

#include "runtime/Signal.hpp"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

namespace korvane {

class EventStore;

// A measuring aid (scripts/measure-app.sh): a 10 ms heartbeat on the main thread that records its
// longest gap. It reports the longest stall until the first scan is published, then dismisses the
// top incident and reports the longest stall over the following two seconds, then over the three
// after them, when the app hands free memory back once the store has settled. When the popover is
// opened later, it reports the stall of its first second and then of a Dismiss made while it is
// open. Each is a line on stderr ("stall: first scan: N ms").
class StallProbe : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds beat{10};
    static constexpr std::chrono::milliseconds dismissWindow{2000};
    static constexpr std::chrono::milliseconds settleWindow{3000};
    static constexpr std::chrono::milliseconds openingWindow{1000};

    explicit StallProbe(EventStore& store);

    void popoverOpened();

private:
    void onBeat();
    void onRefreshing();
    void restart();
    void report(const char* phase);
    // Dismisses the top open incident and reports the stall over the following two seconds.
    void dismissTop(const char* phase, std::function<void()> then);

    EventStore& m_store;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastBeat = 0;
    qint64 m_longest = 0;
    bool m_scanSeen = false;
    bool m_popoverSeen = false;
    Connection m_refreshing;
};

} // namespace korvane
