#pragma once

#include "model/IconState.hpp"
#include "runtime/Executor.hpp"

#include <QImage>
#include <QObject>
#include <memory>
#include <optional>

namespace korvane {

class EventStore;

// Turns the store's icon state into the tray image: re-rendered on every state, every second
// while pulsing, and every minute because the state also depends on the time.
class IconModel : public QObject {
    Q_OBJECT

public:
    // Timers run on the executor, so tests drive them in virtual time.
    IconModel(Executor& executor, qreal devicePixelRatio);
    ~IconModel() override;

    const QImage& image() const { return m_image; }
    const std::optional<IconState>& state() const { return m_state; }
    bool pulseOn() const { return m_pulseOn; }
    bool isPulsing() const { return m_pulseTimer.has_value(); }

    // Follows the store from now on: its icon callback, its state at once and a minute timer.
    // The store must outlive this model or be unbound by destroying the model first.
    void bind(EventStore& store);
    void apply(const IconState& state);
    void redraw();

signals:
    void imageChanged();

private:
    void schedulePulse();
    void scheduleMinute();
    // Runs the task on the executor only while this model exists.
    Executor::Task guarded(std::function<void()> task) const;

    Executor& m_executor;
    qreal m_devicePixelRatio;
    QImage m_image;
    std::optional<IconState> m_state;
    bool m_pulseOn = true;
    EventStore* m_store = nullptr;
    std::optional<TaskHandle> m_pulseTimer;
    std::optional<TaskHandle> m_minuteTimer;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace korvane
