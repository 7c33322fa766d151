#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace korvane {

// A scheduled task that can be called off. Cancelling one that has not run yet means it never
// runs; cancelling one that ran, or an empty handle, does nothing.
class TaskHandle {
public:
    TaskHandle() = default;
    explicit TaskHandle(std::shared_ptr<std::atomic<bool>> cancelled)
        : m_cancelled(std::move(cancelled)) {}

    void cancel() {
        if (m_cancelled) {
            m_cancelled->store(true);
        }
    }

private:
    std::shared_ptr<std::atomic<bool>> m_cancelled;
};

// The main thread: everything the store does runs in tasks given to it. The app runs it on the Qt
// event loop, the CLI on a RunLoop, the tests on a ManualExecutor in virtual time.
class Executor {
public:
    using Task = std::function<void()>;
    using Duration = std::chrono::nanoseconds;

    virtual ~Executor() = default;
    // Runs the task on the main thread soon; callable from any thread.
    virtual void post(Task task) = 0;
    // Runs the task on the main thread once delay has passed; called on the main thread.
    virtual TaskHandle schedule(Duration delay, Task task) = 0;
};

} // namespace korvane
