/*
 * Runs tasks on the Qt event loop of the thread that owns m_context. post queues a task as a
 * queued call. schedule waits on single-shot timers, arming them again in steps of at most
 * longestStep until the whole delay has passed. A shared atomic flag, also handed to the returned
 * TaskHandle, is checked each time a timer fires, so a cancelled task stops before its next step
 * and never runs.
 */
#include "shell/QtExecutor.hpp"

#include <QMetaObject>
#include <QTimer>

#include <limits>

namespace korvane {

namespace {

// Qt timers count in int milliseconds (about 24 days); longer delays are waited out in steps.
constexpr std::chrono::milliseconds longestStep(std::numeric_limits<int>::max());

} // namespace

void QtExecutor::post(Task task) {
    QMetaObject::invokeMethod(&m_context, std::move(task), Qt::QueuedConnection);
}

TaskHandle QtExecutor::schedule(Duration delay, Task task) {
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    // Negative delays become zero, and the delay is rounded up to whole milliseconds, so a task
    // never fires early: 1.2 ms becomes 2 ms.
    arm(std::chrono::ceil<std::chrono::milliseconds>(std::max(delay, Duration::zero())), cancelled,
        std::move(task));
    return TaskHandle(cancelled);
}

void QtExecutor::arm(std::chrono::milliseconds remaining,
                     std::shared_ptr<std::atomic<bool>> cancelled, Task task) {
    // A 30-day delay first waits about 24.8 days, then arms again with the rest.
    const auto step = std::min(remaining, longestStep);
    QTimer::singleShot(step, Qt::PreciseTimer, &m_context,
                       [this, rest = remaining - step, cancelled, task = std::move(task)] {
                           if (cancelled->load()) {
                               return;
                           }
                           if (rest > std::chrono::milliseconds::zero()) {
                               // rest is what remains after this step. The task is copied into the
                               // next timer because the non-mutable lambda holds it as const.
                               arm(rest, cancelled, task);
                           } else {
                               task();
                           }
                       });
}

} // namespace korvane
