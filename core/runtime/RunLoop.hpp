#pragma once

#include "runtime/Executor.hpp"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <utility>

namespace korvane {

// A small blocking executor for the command line: run() executes posted and due tasks on the
// calling thread until quit(). Delays are real time on the steady clock.
class RunLoop final : public Executor {
public:
    void post(Task task) override;
    TaskHandle schedule(Duration delay, Task task) override;

    // Returns after quit(); a quit() that came before run() makes it return at once.
    void run();
    // Callable from any thread, also from a task.
    void quit();

private:
    using Deadline = std::chrono::steady_clock::time_point;
    struct Timer {
        Task task;
        std::shared_ptr<std::atomic<bool>> cancelled;
    };

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Task> m_posted;
    // Keyed by deadline, then by order of scheduling.
    std::map<std::pair<Deadline, std::uint64_t>, Timer> m_timers;
    std::uint64_t m_nextSequence = 0;
    bool m_quit = false;
};

} // namespace korvane
