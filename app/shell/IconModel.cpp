#include "shell/IconModel.hpp"

#include "store/EventStore.hpp"

#include <QCoreApplication>
#include <QEvent>

namespace korvane {

namespace {

constexpr std::chrono::seconds pulsePeriod(1);
constexpr std::chrono::seconds minutePeriod(60);

} // namespace

IconModel::IconModel(Executor& executor, qreal devicePixelRatio)
    : m_executor(executor)
    , m_devicePixelRatio(devicePixelRatio) {
    redraw();
}

IconModel::~IconModel() {
    if (m_pulseTimer) {
        m_pulseTimer->cancel();
    }
    if (m_minuteTimer) {
        m_minuteTimer->cancel();
    }
    if (m_store) {
        m_store->setOnIconChange({});
    }
}

Executor::Task IconModel::guarded(std::function<void()> task) const {
    return [alive = std::weak_ptr<int>(m_alive), task = std::move(task)] {
        if (!alive.expired()) {
            task();
        }
    };
}

void IconModel::bind(EventStore& store) {
    m_store = &store;
    // The store calls on the main thread today; posting keeps this right should that change.
    store.setOnIconChange([this](const IconState& state) {
        m_executor.post(guarded([this, state] { apply(state); }));
    });
    apply(store.iconState());
    if (!m_minuteTimer) {
        scheduleMinute();
    }
}

void IconModel::apply(const IconState& state) {
    // The store and the minute timer report the state every minute; the tray is told only of a
    // change, so an idle app does not wake the tray host.
    if (m_state == state) {
        return;
    }
    m_state = state;
    if (!state.hasUndismissedCritical) {
        if (m_pulseTimer) {
            m_pulseTimer->cancel();
            m_pulseTimer.reset();
        }
        m_pulseOn = true;
    } else if (!m_pulseTimer) {
        schedulePulse();
    }
    redraw();
}

void IconModel::redraw() {
    m_image = IconRenderer::render(m_state, m_pulseOn, m_look, IconRenderer::traySizes.front(),
                                   m_devicePixelRatio);
    m_trayIcon = IconRenderer::trayIcon(m_state, m_pulseOn, m_look, m_devicePixelRatio);
    emit imageChanged();
}

void IconModel::setLook(const IconRenderer::Look& look) {
    if (look != m_look) {
        m_look = look;
        redraw();
    }
}

void IconModel::followLook(std::function<IconRenderer::Look()> source) {
    if (!m_lookSource) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    m_lookSource = std::move(source);
    setLook(m_lookSource());
}

bool IconModel::eventFilter(QObject* watched, QEvent* event) {
    const bool themeChanged =
        event->type() == QEvent::ThemeChange || event->type() == QEvent::ApplicationPaletteChange;
    if (watched == QCoreApplication::instance() && themeChanged && m_lookSource) {
        setLook(m_lookSource());
    }
    return QObject::eventFilter(watched, event);
}

void IconModel::schedulePulse() {
    m_pulseTimer = m_executor.schedule(pulsePeriod, guarded([this] {
                                           m_pulseOn = !m_pulseOn;
                                           schedulePulse();
                                           redraw();
                                       }));
}

void IconModel::scheduleMinute() {
    m_minuteTimer = m_executor.schedule(minutePeriod, guarded([this] {
                                            scheduleMinute();
                                            if (m_store) {
                                                apply(m_store->iconState());
                                            }
                                        }));
}

} // namespace korvane
