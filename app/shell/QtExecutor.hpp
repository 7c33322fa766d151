#pragma once

#include "runtime/Executor.hpp"

#include <QObject>

namespace korvane {

// The main thread of the tray program: tasks run on the Qt event loop of the thread that created
// the executor.
class QtExecutor final : public Executor {
public:
    QtExecutor() = default;
    QtExecutor(const QtExecutor&) = delete;
    QtExecutor& operator=(const QtExecutor&) = delete;

    void post(Task task) override;
    TaskHandle schedule(Duration delay, Task task) override;

private:
    void arm(std::chrono::milliseconds remaining, std::shared_ptr<std::atomic<bool>> cancelled,
             Task task);

    // Tasks are delivered to this object's thread; destroying it drops those still pending.
    QObject m_context;
};

} // namespace korvane
