#pragma once

#include "runtime/Executor.hpp"

#include <functional>

namespace korvane {

// Where the store's heavy work runs, away from the main thread: jobs run one at a time, in the
// order given, so two of them never overlap. A job returns the task that takes its outcome in,
// which runs on the main thread, or an empty task when it has nothing to hand back. The app runs
// jobs on a ThreadWorker, one-shot commands inline, tests on a ManualWorker by hand.
class Worker {
public:
    using Job = std::function<Executor::Task()>;

    virtual ~Worker() = default;
    // Called on the main thread.
    virtual void submit(Job job) = 0;
    // Blocks until every job submitted so far has run; their tasks may still be waiting for the
    // main thread.
    virtual void drain() = 0;
};

// Runs each job and its task at once on the calling thread, for commands that block anyway.
class InlineWorker final : public Worker {
public:
    void submit(Job job) override {
        if (Executor::Task task = job()) {
            task();
        }
    }
    void drain() override {}
};

// One inline worker for every store that is given none; it holds no state.
Worker& inlineWorker();

} // namespace korvane
