#pragma once

#include "fetch/HTTPPost.hpp"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace korvane {

struct Delivery {
    HTTP::PostRequest request;
    std::string headline; // what was sent, for reports
    bool test = false;    // a test is tried once, so its answer comes at once
};

struct DeliveryResult {
    std::string url;
    std::string headline;
    bool test = false;
    std::optional<std::string> error; // absent when the target accepted it
};

// The deliveries to one target, sent in order on a thread of their own, so a slow or failing
// target never holds up another. A failure worth retrying (no connection, a timeout, HTTP 5xx,
// 408 or 429) is tried again after each of the retry delays.
class DeliveryQueue {
public:
    using Report = std::function<void(DeliveryResult)>; // called on the queue's thread

    DeliveryQueue(std::string url, std::vector<std::chrono::milliseconds> retryDelays,
                  double timeoutSeconds, Report report);
    // Stops at once: a transfer under way is cancelled, and what is still queued is dropped
    // without a report.
    ~DeliveryQueue();
    DeliveryQueue(const DeliveryQueue&) = delete;
    DeliveryQueue& operator=(const DeliveryQueue&) = delete;

    void push(Delivery delivery);

private:
    void run(std::stop_token stop);
    // The error of the last attempt, or absent once one succeeded.
    std::optional<std::string> deliver(const Delivery& delivery, const std::stop_token& stop);

    const std::string m_url;
    const std::vector<std::chrono::milliseconds> m_retryDelays;
    const double m_timeoutSeconds;
    const Report m_report;

    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::deque<Delivery> m_queue;
    std::jthread m_thread; // last, so it starts after and stops before the rest
};

} // namespace korvane
