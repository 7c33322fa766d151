/*
 * Runs tasks only when the test drives it, on its own ManualClock. Posts from the owning thread go
 * straight into m_posted. Posts from other threads wait in m_foreign under the mutex until
 * waitForPost moves them over. Timers are keyed by due time and a rising sequence, so timers due
 * at the same moment run in the order they were scheduled.
 */
#include "runtime/ManualExecutor.hpp"

namespace korvane {

ManualExecutor::ManualExecutor(TimePoint start)
    : m_clock(start) {}

void ManualExecutor::post(Task task) {
    if (std::this_thread::get_id() == m_owner) {
        m_posted.push_back(std::move(task));
        return;
    }
    {
        const std::lock_guard lock(m_mutex);
        m_foreign.push_back(std::move(task));
    }
    m_foreignSignal.notify_all();
}

TaskHandle ManualExecutor::schedule(Duration delay, Task task) {
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    const TimePoint due = m_clock.now() + std::chrono::duration_cast<TimePoint::duration>(delay);
    m_timers.emplace(std::pair(due, m_nextSequence++), Timer{std::move(task), cancelled});
    return TaskHandle(std::move(cancelled));
}

bool ManualExecutor::runOne(TimePoint until) {
    Task next;
    // Posted tasks always run before any timer, even an overdue one.
    if (!m_posted.empty()) {
        next = std::move(m_posted.front());
        m_posted.pop_front();
    } else {
        if (m_timers.empty() || m_timers.begin()->first.first > until) {
            return false;
        }
        const TimePoint due = m_timers.begin()->first.first;
        Timer timer = std::move(m_timers.begin()->second);
        m_timers.erase(m_timers.begin());
        // The clock never moves backwards: a timer that is already overdue runs at the current
        // time.
        if (due > m_clock.now()) {
            m_clock.set(due);
        }
        // A cancelled timer is dropped but still counts as progress, so the calling loop goes on.
        if (timer.cancelled->load()) {
            return true;
        }
        next = std::move(timer.task);
    }
    next();
    return true;
}

void ManualExecutor::runPending() {
    while (runOne(m_clock.now())) {
    }
}

void ManualExecutor::advance(Duration d) {
    const TimePoint target = m_clock.now() + std::chrono::duration_cast<TimePoint::duration>(d);
    while (runOne(target)) {
    }
    m_clock.set(target);
    runPending();
}

bool ManualExecutor::waitForPost(std::chrono::milliseconds timeout) {
    {
        std::unique_lock lock(m_mutex);
        if (!m_foreignSignal.wait_for(lock, timeout, [this] { return !m_foreign.empty(); })) {
            return false;
        }
        std::move(m_foreign.begin(), m_foreign.end(), std::back_inserter(m_posted));
        m_foreign.clear();
    }
    runPending();
    return true;
}

} // namespace korvane
