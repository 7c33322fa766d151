#pragma once

#include <csignal>
#include <functional>
#include <thread>

namespace korvane {

// Turns SIGINT and SIGTERM into calls of onSignal on a waiting thread of its own, so that nothing
// runs inside a signal handler. Construct it before any other thread starts: threads inherit the
// blocked signals, and one that did not would die of them.
class StopSignals {
public:
    explicit StopSignals(std::function<void()> onSignal);
    // Ends the waiter, drops signals that arrived meanwhile and unblocks them again.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    sigset_t m_signals;
    sigset_t m_previousMask;
    std::jthread m_waiter;
};

} // namespace korvane
