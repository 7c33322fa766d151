/*
 * Exercises withTimeout, which runs an operation that is given a stop token and races it against a
 * limit. A result or an error from the operation passes through unchanged. Running past the limit
 * raises TimeoutError, and a stop from the caller raises CancelledError; in both cases the
 * operation's own token must be signalled.
 */
#include "fetch/WithTimeout.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

// Blocks until its stop token is set, as a hanging fetch does, and records that it saw it.
struct Hang {
    std::atomic<bool>* stopped;
    int operator()(std::stop_token stop) const {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        // The predicate never holds, so this wait ends only when the token asks to stop.
        wake.wait(lock, stop, [] { return false; });
        *stopped = true;
        return 0;
    }
};

} // namespace

TEST(WithTimeoutTest, aQuickOperationReturnsItsValueAtOnce) {
    const auto start = Clock::now();
    const int value = withTimeout(20, [](std::stop_token) {
        std::this_thread::sleep_for(100ms);
        return 42;
    });
    EXPECT_EQ(value, 42);
    // The limit is far above the sleep; the bound shows the value comes back without waiting out
    // the limit.
    EXPECT_LT(Clock::now() - start, 5s);
}

TEST(WithTimeoutTest, anOperationThatFailsFirstFailsWithItsOwnError) {
    // The operation's own exception type must reach the caller rather than being turned into a
    // timeout.
    EXPECT_THROW(withTimeout(20, [](std::stop_token) -> int { throw std::domain_error("own"); }),
                 std::domain_error);
}

TEST(WithTimeoutTest, anOperationPastTheLimitIsStoppedAndReportedAsTimedOut) {
    std::atomic<bool> stopped = false;
    try {
        withTimeout(0.2, Hang{&stopped});
        FAIL() << "no timeout";
    } catch (const TimeoutError& error) {
        EXPECT_STREQ(error.what(), "Timed out after 20s");
    }
    EXPECT_TRUE(stopped);
}

TEST(WithTimeoutTest, stoppingTheCallerStopsTheOperation) {
    std::atomic<bool> stopped = false;
    std::stop_source scan;
    auto race = std::async(std::launch::async,
                           [&] { return withTimeout(20, Hang{&stopped}, scan.get_token()); });
    // Gives the async task time to start the operation before the caller's source is stopped.
    std::this_thread::sleep_for(50ms);
    scan.request_stop();
    EXPECT_THROW(race.get(), CancelledError);
    EXPECT_TRUE(stopped);
}
