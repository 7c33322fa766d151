#include "shell/IconModel.hpp"

#include "shell/IconRenderer.hpp"
#include "store/EventStore.hpp"

namespace korvane {

namespace {

constexpr std::chrono::seconds pulsePeriod(1);
constexpr std::chrono::seconds minutePeriod(60);

} // namespace

IconModel::IconModel(Executor& executor, qreal devicePixelRatio)
    : m_executor(executor)
    , m_devicePixelRatio(devicePixelRatio)
    , m_image(IconRenderer::render(std::nullopt, true, devicePixelRatio)) {}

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
    m_image = IconRenderer::render(m_state, m_pulseOn, m_devicePixelRatio);
    emit imageChanged();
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
