/*
 * One mutex guards the posted queue, the timer map and the quit flag; run takes posted tasks ahead
 * of due timers and runs each task with the lock released.
 */
#include "runtime/RunLoop.hpp"

namespace korvane {

void RunLoop::post(Task task) {
    {
        const std::lock_guard lock(m_mutex);
        m_posted.push_back(std::move(task));
    }
    m_wake.notify_one();
}

TaskHandle RunLoop::schedule(Duration delay, Task task) {
    // Shared with the returned handle; run drops the timer if the flag is set when it comes due.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    {
        const std::lock_guard lock(m_mutex);
        const Deadline due = std::chrono::steady_clock::now() +
                             std::chrono::duration_cast<Deadline::duration>(delay);
        // The sequence number breaks ties between equal deadlines, in scheduling order.
        m_timers.emplace(std::pair(due, m_nextSequence++), Timer{std::move(task), cancelled});
    }
    m_wake.notify_one();
    return TaskHandle(std::move(cancelled));
}

void RunLoop::run() {
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        Task next;
        if (!m_posted.empty()) {
            next = std::move(m_posted.front());
            m_posted.pop_front();
        } else if (!m_timers.empty() &&
                   m_timers.begin()->first.first <= std::chrono::steady_clock::now()) {
            Timer timer = std::move(m_timers.begin()->second);
            m_timers.erase(m_timers.begin());
            if (timer.cancelled->load()) {
                continue;
            }
            next = std::move(timer.task);
        } else if (m_timers.empty()) {
            m_wake.wait(lock);
            continue;
        } else {
            // Wakes by the earliest deadline or on notify, then re-checks, which catches a newly
            // scheduled earlier timer.
            m_wake.wait_until(lock, m_timers.begin()->first.first);
            continue;
        }
        // Unlocked so the task can post, schedule or quit without deadlock.
        lock.unlock();
        next();
        lock.lock();
    }
    // Cleared so a later run() blocks again.
    m_quit = false;
}

void RunLoop::quit() {
    {
        const std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_one();
}

} // namespace korvane
