/*
 * Tests three runtime pieces. ManualExecutor runs scheduled tasks only when the test advances its
 * virtual clock or calls runPending, and it picks up work posted from other threads only in
 * waitForPost. RunLoop runs posted and timed tasks in real time until quit. ThreadWorker runs
 * submitted jobs one at a time on another thread and posts the task each job returns back to its
 * executor.
 */
#include "runtime/ManualExecutor.hpp"
#include "runtime/RunLoop.hpp"
#include "runtime/ThreadWorker.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

// A fixed start instant lets every expected timestamp be written as an exact offset from it.
const TimePoint start = utcTime(2026, 3, 1, 10, 0, 0);

} // namespace

TEST(ManualExecutorTest, advanceRunsDueTasksInTimeOrderAtTheirOwnTime) {
    ManualExecutor executor(start);
    std::vector<std::pair<std::string, TimePoint>> ran;
    const auto record = [&](std::string name) {
        // The name is captured by value because the parameter is gone once record returns; ran and
        // executor stay captured by reference.
        return [&, name] { ran.emplace_back(name, executor.clock().now()); };
    };
    executor.schedule(90s, record("b"));
    executor.schedule(30s, [&] {
        record("a")();
        // Scheduled from a task: relative to that task's time, so due at 50 s.
        executor.schedule(20s, record("a+20"));
    });
    executor.schedule(90s, record("b2")); // same time: scheduling order
    executor.schedule(5min, record("late"));

    // Two minutes covers a (30 s), a+20 (50 s), b and b2 (90 s) but not late (5 min), and each
    // task reads the clock at its own due time rather than at the end of the advance.
    executor.advance(2min);

    const std::vector<std::pair<std::string, TimePoint>> expected = {
        {"a", start + 30s}, {"a+20", start + 50s}, {"b", start + 90s}, {"b2", start + 90s}};
    EXPECT_EQ(ran, expected);
    // The clock ends at the full advance, start + 2 min, even though the last task ran at 90 s.
    EXPECT_EQ(executor.clock().now(), start + 2min);
    executor.advance(3min);
    // The second advance brings the total to exactly 5 min, so a task due right at the end of an
    // advance still runs.
    EXPECT_EQ(ran.back(), std::pair(std::string("late"), start + 5min));
}

TEST(ManualExecutorTest, aCancelledTaskNeverRuns) {
    ManualExecutor executor(start);
    int runs = 0;
    TaskHandle handle = executor.schedule(10s, [&] { ++runs; });
    // This task runs at 5 s, before the 10 s task is due, so the cancelled task is skipped when
    // its time comes.
    executor.schedule(5s, [&] { handle.cancel(); });
    executor.advance(1min);
    EXPECT_EQ(runs, 0);
    TaskHandle().cancel(); // an empty handle is harmless
}

TEST(ManualExecutorTest, runPendingRunsPostedAndZeroDelayTasksWithoutMovingTime) {
    ManualExecutor executor(start);
    std::vector<int> ran;
    executor.post([&] {
        ran.push_back(1);
        executor.post([&] { ran.push_back(2); });
    });
    executor.schedule(0s, [&] {
        ran.push_back(3);
        executor.schedule(0s, [&] { ran.push_back(4); });
    });
    executor.schedule(1s, [&] { ran.push_back(99); });
    // runPending also runs tasks that pending tasks post or schedule with zero delay, but not the
    // 1 s task. The relative order of posted and zero-delay tasks is not asserted, hence the sort.
    executor.runPending();
    std::sort(ran.begin(), ran.end());
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(executor.clock().now(), start);
}

TEST(ManualExecutorTest, whatAnotherThreadPostsWaitsForWaitForPost) {
    ManualExecutor executor(start);
    bool ran = false;
    // The join makes sure the post has finished before runPending is called.
    std::jthread([&] { executor.post([&] { ran = true; }); }).join();
    executor.runPending();
    executor.advance(1min);
    // Neither runPending nor advance picks up a post made from another thread.
    EXPECT_FALSE(ran);
    // The post is already waiting, so waitForPost runs it and returns true.
    EXPECT_TRUE(executor.waitForPost());
    EXPECT_TRUE(ran);
    // With nothing posted, waitForPost gives up after the timeout and returns false.
    EXPECT_FALSE(executor.waitForPost(10ms));
}

TEST(RunLoopTest, runsPostedAndScheduledTasksUntilQuit) {
    RunLoop loop;
    std::vector<std::string> ran;
    loop.schedule(30ms, [&] {
        ran.push_back("30ms");
        loop.quit();
    });
    TaskHandle cancelled = loop.schedule(10ms, [&] { ran.push_back("cancelled"); });
    loop.schedule(20ms, [&] { ran.push_back("20ms"); });
    cancelled.cancel();
    std::jthread worker([&] { loop.post([&] { ran.push_back("posted"); }); });
    worker.join();

    loop.run();

    // The posted task runs first because it has no delay; the cancelled 10 ms task never runs;
    // quit from the 30 ms task ends run.
    EXPECT_EQ(ran, (std::vector<std::string>{"posted", "20ms", "30ms"}));
}

TEST(RunLoopTest, aQuitBeforeRunMakesItReturnAtOnce) {
    RunLoop loop;
    // A quit issued while the loop is not running is kept, so the next run returns straight away.
    loop.quit();
    loop.run();
    // The loop is reusable afterwards.
    bool ran = false;
    loop.post([&] {
        ran = true;
        loop.quit();
    });
    loop.run();
    EXPECT_TRUE(ran);
}

TEST(ThreadWorkerTest, runsJobsInOrderOffTheCallingThreadAndPostsTheirTasks) {
    ManualExecutor executor(start);
    std::vector<int> ran;
    std::vector<int> landed;
    std::thread::id jobThread;
    {
        // Tasks returned by jobs are handed to this executor, which runs them only on the test
        // thread.
        ThreadWorker worker(executor);
        for (int i = 0; i < 3; ++i) {
            worker.submit([&, i]() -> Executor::Task {
                // Slow enough that a worker which let jobs overlap would be caught.
                std::this_thread::sleep_for(5ms);
                ran.push_back(i);
                jobThread = std::this_thread::get_id();
                return [&, i] { landed.push_back(i); };
            });
        }
        worker.drain();
        EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
        EXPECT_NE(jobThread, std::this_thread::get_id());
        EXPECT_TRUE(landed.empty()) << "a task ran off the main thread";
        // One waitForPost runs all three returned tasks, in submission order.
        ASSERT_TRUE(executor.waitForPost());
        EXPECT_EQ(landed, (std::vector<int>{0, 1, 2}));

        // A job with nothing to hand back wakes no one on the main thread.
        worker.submit([] { return Executor::Task(); });
        worker.drain();
        // An empty Task posts nothing, so the wait times out.
        EXPECT_FALSE(executor.waitForPost(50ms));

        // Jobs still queued when the worker goes are run, not dropped.
        worker.submit([&]() -> Executor::Task {
            std::this_thread::sleep_for(20ms);
            ran.push_back(3);
            return [] {};
        });
    }
    // The worker's destructor at the end of the block waited for the job that was still queued.
    EXPECT_EQ(ran.back(), 3);
}
