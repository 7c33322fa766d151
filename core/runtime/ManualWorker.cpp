/*
 * Runs queued jobs oldest first on the caller's thread, one per runNext or all of them through
 * drain.
 */
#include "runtime/ManualWorker.hpp"

namespace korvane {

void ManualWorker::submit(Job job) {
    m_jobs.push_back(std::move(job));
}

void ManualWorker::drain() {
    while (runNext()) {
    }
}

bool ManualWorker::runNext() {
    if (m_jobs.empty()) {
        return false;
    }
    // Popped before the job runs, so a job may submit further jobs; they wait behind it and drain
    // runs them too.
    Job job = std::move(m_jobs.front());
    m_jobs.pop_front();
    if (Executor::Task task = job()) {
        m_executor.post(std::move(task));
    }
    return true;
}

} // namespace korvane
