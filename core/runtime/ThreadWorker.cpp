/*
 * One thread pops jobs from a mutex-guarded deque; m_busy and m_idle let drain wait for an empty
 * queue with no job mid-run.
 */
#include "runtime/ThreadWorker.hpp"

namespace korvane {

ThreadWorker::ThreadWorker(Executor& executor)
    : m_executor(executor)
    , m_thread([this](std::stop_token stop) { run(std::move(stop)); }) {}

ThreadWorker::~ThreadWorker() {
    drain();
    m_thread.request_stop();
    m_thread.join();
}

void ThreadWorker::submit(Job job) {
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void ThreadWorker::drain() {
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
}

void ThreadWorker::run(std::stop_token stop) {
    std::unique_lock lock(m_mutex);
    // Returns the predicate's value, so after a stop request queued jobs still run; the loop ends
    // only on an empty queue.
    while (m_wake.wait(lock, stop, [this] { return !m_jobs.empty(); })) {
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // Set before unlocking, so drain cannot see an empty queue while this job still runs.
        m_busy = true;
        lock.unlock();
        Executor::Task task = job();
        // Released before the task runs, so what the job held is no longer shared by then.
        job = nullptr;
        if (task) {
            m_executor.post(std::move(task));
        }
        lock.lock();
        m_busy = false;
        // Notified only on an empty queue, when drain's condition can hold.
        if (m_jobs.empty()) {
            m_idle.notify_all();
        }
    }
}

} // namespace korvane
