/*
 * Sends one target's deliveries, one at a time, on the queue's own thread. push appends under the
 * mutex and wakes run, which takes the oldest delivery, lets deliver try it with retries, and
 * reports the outcome through the Report callback. The same condition variable also serves as the
 * sleep between retries, so a stop request cuts short both the wait for work and a retry delay.
 */
#include "forward/DeliveryQueue.hpp"

#include "fetch/FetchErrors.hpp"
#include "fetch/URL.hpp"

namespace korvane {

namespace {

struct Attempt {
    std::optional<std::string> error;
    bool worthRetrying = false;
};

// A 2xx status counts as success. Any other status gives an error that names only the host, and it
// is worth retrying for 5xx, 408 and 429. A TransportError is retried; any other exception is
// final.
Attempt attempt(const std::string& url, const HTTP::PostRequest& request, double timeoutSeconds,
                const std::stop_token& stop) {
    try {
        const HTTP::PostResponse response = HTTP::post(url, request, timeoutSeconds, stop);
        if (response.status >= 200 && response.status <= 299) {
            return {};
        }
        const auto parts = URL::parse(url);
        const long status = response.status;
        return {"HTTP " + std::to_string(status) + " from " + (parts ? parts->host : ""),
                status >= 500 || status == 408 || status == 429};
    } catch (const TransportError& error) {
        return {error.what(), true};
    } catch (const std::exception& error) {
        return {error.what(), false};
    }
}

} // namespace

DeliveryQueue::DeliveryQueue(std::string url, std::vector<std::chrono::milliseconds> retryDelays,
                             double timeoutSeconds, Report report)
    : m_url(std::move(url))
    , m_retryDelays(std::move(retryDelays))
    , m_timeoutSeconds(timeoutSeconds)
    , m_report(std::move(report))
    , m_thread([this](std::stop_token stop) { run(std::move(stop)); }) {}

DeliveryQueue::~DeliveryQueue() {
    m_thread.request_stop();
}

void DeliveryQueue::push(Delivery delivery) {
    {
        const std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(delivery));
    }
    m_wake.notify_one();
}

void DeliveryQueue::run(std::stop_token stop) {
    for (;;) {
        Delivery delivery;
        {
            std::unique_lock lock(m_mutex);
            // The wait ends early only on a stop; it returns false when the stop came while
            // nothing was queued.
            if (!m_wake.wait(lock, stop, [this] { return !m_queue.empty(); })) {
                return;
            }
            delivery = std::move(m_queue.front());
            m_queue.pop_front();
        }
        std::optional<std::string> error = deliver(delivery, stop);
        // A delivery interrupted by a stop gets no report.
        if (stop.stop_requested()) {
            return;
        }
        m_report({m_url, std::move(delivery.headline), delivery.test, std::move(error)});
    }
}

std::optional<std::string> DeliveryQueue::deliver(const Delivery& delivery,
                                                  const std::stop_token& stop) {
    // With retry delays of {1 s, 5 s}, a normal delivery gets up to three attempts, waiting 1 s
    // and then 5 s between them; a test gets one attempt.
    const std::size_t retries = delivery.test ? 0 : m_retryDelays.size();
    for (std::size_t tried = 0;; ++tried) {
        Attempt result = attempt(m_url, delivery.request, m_timeoutSeconds, stop);
        if (!result.error || !result.worthRetrying || tried == retries) {
            return std::move(result.error);
        }
        std::unique_lock lock(m_mutex);
        // Wakes early only to stop.
        m_wake.wait_for(lock, stop, m_retryDelays[tried], [] { return false; });
        // A stop during the delay returns the last error at once, and run then drops it without a
        // report.
        if (stop.stop_requested()) {
            return result.error;
        }
    }
}

} // namespace korvane
