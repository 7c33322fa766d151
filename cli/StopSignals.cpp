#include "StopSignals.hpp"

#include <pthread.h>

namespace korvane {

namespace {

// How often the waiter looks whether it should end.
constexpr timespec waitSlice{0, 100'000'000};

} // namespace

StopSignals::StopSignals(std::function<void()> onSignal) {
    sigemptyset(&m_signals);
    sigaddset(&m_signals, SIGINT);
    sigaddset(&m_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &m_signals, &m_previousMask);
    m_waiter = std::jthread([this, onSignal = std::move(onSignal)](std::stop_token stop) {
        while (!stop.stop_requested()) {
            if (sigtimedwait(&m_signals, nullptr, &waitSlice) > 0) {
                onSignal();
            }
        }
    });
}

StopSignals::~StopSignals() {
    m_waiter.request_stop();
    m_waiter.join();
    // A second Ctrl-C during shutdown belongs to the same stop and must not kill the process.
    const timespec none{0, 0};
    while (sigtimedwait(&m_signals, nullptr, &none) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &m_previousMask, nullptr);
}

} // namespace korvane
