#pragma once

#include "runtime/Executor.hpp"
#include "runtime/Worker.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace korvane {

// One background thread that runs jobs in order and posts each job's task to the executor. The
// executor must outlive it. Jobs must not throw.
class ThreadWorker final : public Worker {
public:
    explicit ThreadWorker(Executor& executor);
    // Runs the jobs still queued, then ends the thread.
    ~ThreadWorker() override;
    ThreadWorker(const ThreadWorker&) = delete;
    ThreadWorker& operator=(const ThreadWorker&) = delete;

    void submit(Job job) override;
    void drain() override;

private:
    void run(std::stop_token stop);

    Executor& m_executor;
    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::condition_variable m_idle;
    std::deque<Job> m_jobs;
    bool m_busy = false;
    std::jthread m_thread; // last, so it starts once everything above exists
};

} // namespace korvane
