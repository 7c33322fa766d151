#pragma once

#include "runtime/Executor.hpp"
#include "runtime/Worker.hpp"

#include <cstddef>
#include <deque>

namespace korvane {

// A worker for tests: jobs wait until the test runs them, on the test's thread; each job's task
// is then posted to the executor, as a real worker would.
class ManualWorker final : public Worker {
public:
    explicit ManualWorker(Executor& executor)
        : m_executor(executor) {}

    void submit(Job job) override;
    // Runs every queued job.
    void drain() override;

    std::size_t pending() const { return m_jobs.size(); }
    // Runs the oldest job; false when there is none.
    bool runNext();

private:
    Executor& m_executor;
    std::deque<Job> m_jobs;
};

} // namespace korvane
