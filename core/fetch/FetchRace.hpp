#pragma once

#include "fetch/TransferPool.hpp"
#include "model/RawItem.hpp"

#include <cstddef>
#include <exception>
#include <functional>
#include <stop_token>
#include <vector>

// The fetches of one scan on a small fixed pool of threads, all racing one deadline.
namespace korvane::FetchRace {

// Fetches at once: one per connection the transfer pool allows, so a fetch seldom waits for one.
inline constexpr std::size_t maxRunning = TransferPool::maxConnections;

// What one fetch ended with: its items, or its error. A fetch still running when the race ends is
// stopped and ends with TimeoutError, or CancelledError when the caller stopped the race.
struct Outcome {
    std::vector<RawItem> items;
    std::exception_ptr error;
};

using Fetch = std::function<std::vector<RawItem>(std::size_t index, std::stop_token stop)>;
using Ended = std::function<void(std::size_t index, Outcome outcome)>;

// Runs fetch(index, stop) for every index below count, at most maxRunning at a time. The race
// ends `seconds` after this call, so the whole scan keeps that limit however many sources wait
// for a thread, or earlier when `outer` is stopped: the running fetches are then asked to stop
// and the rest never start. ended is called once per index as each ends, one call at a time.
// Returns once every started fetch has ended; throws std::system_error only when not even one
// thread could be started.
void run(std::size_t count, double seconds, std::stop_token outer, const Fetch& fetch,
         const Ended& ended);

} // namespace korvane::FetchRace
