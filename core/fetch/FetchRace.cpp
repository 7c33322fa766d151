/*
 * Runs a scan's fetches on at most maxRunning threads, each taking the next index from a shared
 * counter under one mutex and reporting through ended while holding it. The calling thread waits
 * on a condition variable until every index has ended, the outer token is stopped or the deadline
 * passes. In the last two cases it stores CancelledError or TimeoutError in overError before
 * requesting stop, so every fetch that ends afterwards, started or not, is reported with that
 * error. Clearing the jthreads joins them, so run returns only after all workers have left work.
 */
#include "fetch/FetchRace.hpp"

#include "fetch/FetchErrors.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace korvane::FetchRace {

namespace {

// What the pool's threads share.
struct Race {
    Race(std::size_t count_, const Fetch& fetch_, const Ended& ended_)
        : count(count_)
        , fetch(fetch_)
        , ended(ended_) {}

    std::size_t count;
    const Fetch& fetch;
    const Ended& ended;
    std::stop_source stop;
    std::mutex mutex;
    std::condition_variable_any allEnded;
    std::size_t next = 0;
    std::size_t endedCount = 0;
    // Set, before stop is requested, once the race is over.
    std::exception_ptr overError;

    // One thread's share: the next fetch until none is left.
    void work() {
        for (;;) {
            std::size_t index = 0;
            {
                const std::lock_guard lock(mutex);
                if (next == count) {
                    return;
                }
                index = next++;
            }
            Outcome outcome;
            // Once stop is requested the fetch is skipped; the empty outcome is then always
            // replaced by overError below, because stop is only requested after overError is set.
            if (!stop.stop_requested()) {
                try {
                    outcome.items = fetch(index, stop.get_token());
                } catch (...) {
                    outcome.error = std::current_exception();
                }
            }
            const std::lock_guard lock(mutex);
            // A fetch that finishes after the race ended loses its items and reports the race's
            // error like the rest.
            if (overError) {
                outcome = Outcome{{}, overError};
            }
            ended(index, std::move(outcome));
            // Only the last ending wakes the waiter, whose predicate compares endedCount with
            // count.
            if (++endedCount == count) {
                allEnded.notify_all();
            }
        }
    }
};

} // namespace

void run(std::size_t count, double seconds, std::stop_token outer, const Fetch& fetch,
         const Ended& ended) {
    if (count == 0) {
        return;
    }
    // The double is converted to steady_clock ticks, so 20.0 seconds becomes a deadline 20 s from
    // now whatever the tick size.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(seconds));
    Race race(count, fetch, ended);
    std::vector<std::jthread> threads;
    // With 3 sources and a larger maxRunning only 3 threads start, one per fetch.
    const std::size_t wanted = std::min(count, maxRunning);
    threads.reserve(wanted);
    for (std::size_t i = 0; i < wanted; ++i) {
        try {
            threads.emplace_back([&race] { race.work(); });
        } catch (const std::system_error&) {
            // Fewer threads only make the scan slower; none at all cannot run it.
            if (threads.empty()) {
                throw;
            }
            break;
        }
    }
    {
        std::unique_lock lock(race.mutex);
        // Returns false on deadline or outer stop; the token is checked again to tell the two
        // apart.
        if (!race.allEnded.wait_until(lock, outer, deadline,
                                      [&race] { return race.endedCount == race.count; })) {
            race.overError = outer.stop_requested() ? std::make_exception_ptr(CancelledError())
                                                    : std::make_exception_ptr(TimeoutError());
        }
    }
    // Requested only after overError is stored under the lock, so a worker that sees the stop also
    // sees the error.
    race.stop.request_stop();
    threads.clear(); // waits for the fetches that were running
}

} // namespace korvane::FetchRace
