#pragma once

#include "runtime/Clock.hpp"
#include "runtime/Executor.hpp"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace korvane {

// An executor in virtual time for tests: nothing runs until the test says so, and scheduled tasks
// run at their virtual time on the clock it owns. Tasks that other threads post wait for
// waitForPost(), so the test, not thread timing, decides when a fetch's result lands.
class ManualExecutor final : public Executor {
public:
    explicit ManualExecutor(TimePoint start);

    ManualClock& clock() { return m_clock; }

    void post(Task task) override;
    TaskHandle schedule(Duration delay, Task task) override;

    // Runs the tasks posted on this thread and the scheduled tasks due now, including those they
    // add, until none is left.
    void runPending();
    // Moves the clock forward by d, running the tasks that fall due in time order with the clock
    // set to each task's time.
    void advance(Duration d);
    // Waits (in real time, up to timeout) until another thread has posted a task, then runs what
    // other threads posted and everything pending. False when nothing arrived in time.
    bool waitForPost(std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    struct Timer {
        Task task;
        std::shared_ptr<std::atomic<bool>> cancelled;
    };

    // Runs one posted task or one timer due by the given time; false when there is none.
    bool runOne(TimePoint until);

    ManualClock m_clock;
    const std::thread::id m_owner = std::this_thread::get_id();
    std::deque<Task> m_posted;
    std::mutex m_mutex; // guards m_foreign, which other threads fill
    std::condition_variable m_foreignSignal;
    std::deque<Task> m_foreign;
    std::map<std::pair<TimePoint, std::uint64_t>, Timer> m_timers;
    std::uint64_t m_nextSequence = 0;
};

} // namespace korvane
