#pragma once

#include "model/IconState.hpp"
#include "runtime/Executor.hpp"
#include "shell/IconRenderer.hpp"

#include <QIcon>
#include <QImage>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace korvane {

class EventStore;

// Turns the store's icon state into the tray image: re-rendered on every state, every second
// while pulsing, every minute because the state also depends on the time, and whenever the
// look (panel theme, symbolic setting) changes.
class IconModel : public QObject {
    Q_OBJECT

public:
    // Timers run on the executor, so tests drive them in virtual time.
    IconModel(Executor& executor, qreal devicePixelRatio);
    ~IconModel() override;

    // The icon at the smallest tray size; trayIcon() holds every size.
    const QImage& image() const { return m_image; }
    const QIcon& trayIcon() const { return m_trayIcon; }
    const IconRenderer::Look& look() const { return m_look; }
    void setLook(const IconRenderer::Look& look);
    // Asked again whenever the desktop's theme or palette changes.
    void followLook(std::function<IconRenderer::Look()> source);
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void schedulePulse();
    void scheduleMinute();
    // Runs the task on the executor only while this model exists.
    Executor::Task guarded(std::function<void()> task) const;

    Executor& m_executor;
    qreal m_devicePixelRatio;
    IconRenderer::Look m_look;
    std::function<IconRenderer::Look()> m_lookSource;
    QImage m_image;
    QIcon m_trayIcon;
    std::optional<IconState> m_state;
    bool m_pulseOn = true;
    EventStore* m_store = nullptr;
    std::optional<TaskHandle> m_pulseTimer;
    std::optional<TaskHandle> m_minuteTimer;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace korvane
