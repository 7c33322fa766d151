#pragma once

#include "fetch/FetchErrors.hpp"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <utility>

namespace korvane {

// Runs operation(stop) on its own thread, raced against a deadline `seconds` from now.
// - It finishes first: its value is returned, or its own exception rethrown.
// - The deadline passes first: stop is requested, the operation is awaited, TimeoutError thrown.
// - `outer` is stopped first: the same, but CancelledError is thrown.
// The operation must end promptly once its stop token is set; it is always awaited so nothing it
// refers to is left in use.
template <class Operation>
auto withTimeout(double seconds, Operation operation, std::stop_token outer = {})
    -> std::invoke_result_t<Operation&, std::stop_token> {
    using Result = std::invoke_result_t<Operation&, std::stop_token>;
    struct Race {
        std::mutex mutex;
        std::condition_variable_any ended;
        bool done = false;
        std::optional<Result> value;
        std::exception_ptr error;
    } race;

    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(seconds));
    std::jthread worker([&race, &operation](std::stop_token stop) {
        std::optional<Result> value;
        std::exception_ptr error;
        try {
            value.emplace(operation(stop));
        } catch (...) {
            error = std::current_exception();
        }
        const std::lock_guard lock(race.mutex);
        race.value = std::move(value);
        race.error = error;
        race.done = true;
        race.ended.notify_all();
    });

    bool finished = false;
    {
        std::unique_lock lock(race.mutex);
        finished = race.ended.wait_until(lock, outer, deadline, [&race] { return race.done; });
    }
    worker.request_stop();
    worker.join();
    if (!finished) {
        if (outer.stop_requested()) {
            throw CancelledError();
        }
        throw TimeoutError();
    }
    if (race.error) {
        std::rethrow_exception(race.error);
    }
    return std::move(*race.value);
}

} // namespace korvane
