/*
 * Lets any number of threads run libcurl transfers on one multi handle driven by a single
 * background thread. A caller's perform puts a Transfer from its own stack into waiting under the
 * mutex and wakes the driver. Each loop of drive adds the waiting handles to the multi handle,
 * lets curl work, and hands finished results back through finish, which wakes the caller's
 * condition variable. A cancellation only sets a flag and wakes the driver, which takes the handle
 * out itself, so the cancelling thread touches curl only through curl_multi_wakeup. Stopping the
 * driver ends every pending transfer as aborted, so no caller is left waiting.
 */
#include "fetch/TransferPool.hpp"

#include "fetch/CurlHandles.hpp"
#include "fetch/FetchErrors.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace korvane {

namespace {

// One caller's transfer; it lives on the caller's stack until done is set.
struct Transfer {
    // Pointed to from waiting or running; the caller blocks in perform until done is set, so the
    // pointer stays valid for as long as the driver holds it.
    CURL* easy = nullptr;
    std::condition_variable ended;
    bool cancel = false;
    bool done = false;
    CURLcode result = CURLE_OK;
};

// Turns a failing multi call into a TransportError that carries curl's own message.
void check(CURLMcode code) {
    if (code != CURLM_OK) {
        throw TransportError(curl_multi_strerror(code));
    }
}

// libcurl's global state must exist before the first handle and outlive the last one.
class CurlGlobal {
public:
    CurlGlobal() {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            throw TransportError("Could not initialise libcurl");
        }
    }
    ~CurlGlobal() { curl_global_cleanup(); }
    CurlGlobal(const CurlGlobal&) = delete;
    CurlGlobal& operator=(const CurlGlobal&) = delete;
};

} // namespace

// Members are built in order and destroyed in reverse, so global initialises libcurl before multi
// is created and cleans it up only after multi is closed.
struct TransferPool::State {
    CurlGlobal global;
    CurlMulti multi{curl_multi_init()};
    std::mutex mutex;
    std::vector<Transfer*> waiting; // handed in, not yet in the multi handle
    std::vector<Transfer*> running; // in the multi handle
    std::jthread driver;

    // Under the mutex: the caller may return as soon as it sees done.
    static void finish(Transfer& transfer, CURLcode result) {
        // Notifying while the caller still cannot take the mutex keeps the condition variable
        // alive until notify_all returns, because the Transfer is destroyed as soon as its owner
        // sees done.
        transfer.result = result;
        transfer.done = true;
        transfer.ended.notify_all();
    }

    // Adds what was handed in and takes out what was cancelled.
    void admit() {
        const std::lock_guard lock(mutex);
        for (Transfer* transfer : waiting) {
            // A transfer cancelled before it was ever added is finished without touching curl.
            if (transfer->cancel) {
                finish(*transfer, CURLE_ABORTED_BY_CALLBACK);
                continue;
            }
            if (curl_multi_add_handle(multi.get(), transfer->easy) != CURLM_OK) {
                // A handle that curl will not take is reported to its caller as a result, rather
                // than being left in waiting.
                finish(*transfer, CURLE_OUT_OF_MEMORY);
                continue;
            }
            running.push_back(transfer);
        }
        waiting.clear();
        // Cancelled transfers already in the multi handle are removed here, on the driver thread,
        // not by the thread that cancelled them.
        std::erase_if(running, [this](Transfer* transfer) {
            if (!transfer->cancel) {
                return false;
            }
            curl_multi_remove_handle(multi.get(), transfer->easy);
            finish(*transfer, CURLE_ABORTED_BY_CALLBACK);
            return true;
        });
    }

    // Hands back the transfers that curl has finished.
    void collect() {
        int queued = 0;
        while (const CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
            if (message->msg != CURLMSG_DONE) {
                continue;
            }
            CURL* easy = message->easy_handle;
            const CURLcode result = message->data.result;
            // The handle is removed before the mutex is taken; a message whose handle is no longer
            // in running is dropped.
            curl_multi_remove_handle(multi.get(), easy);
            const std::lock_guard lock(mutex);
            const auto found = std::find_if(running.begin(), running.end(),
                                            [easy](Transfer* t) { return t->easy == easy; });
            if (found != running.end()) {
                finish(**found, result);
                running.erase(found);
            }
        }
    }

    void drive(const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            admit();
            // active counts the transfers curl still runs; with none, the poll below may wait up
            // to a minute instead of a second.
            int active = 0;
            curl_multi_perform(multi.get(), &active);
            collect();
            // curl shortens the wait to its own next timer; a new or cancelled transfer wakes it.
            curl_multi_poll(multi.get(), nullptr, 0, active > 0 ? 1000 : 60'000, nullptr);
        }
        // After a stop, every transfer still held is finished as aborted, so each blocked perform
        // returns.
        const std::lock_guard lock(mutex);
        for (Transfer* transfer : running) {
            curl_multi_remove_handle(multi.get(), transfer->easy);
            finish(*transfer, CURLE_ABORTED_BY_CALLBACK);
        }
        for (Transfer* transfer : waiting) {
            finish(*transfer, CURLE_ABORTED_BY_CALLBACK);
        }
        running.clear();
        waiting.clear();
    }
};

TransferPool::TransferPool()
    : m_state(std::make_unique<State>()) {
    CURLM* multi = m_state->multi.get();
    if (!multi) {
        throw TransportError("Could not initialise libcurl");
    }
    check(curl_multi_setopt(multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, maxConnections));
    check(curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, maxConnectionsPerHost));
    // The thread gets a raw State pointer; the destructor joins the thread before m_state is
    // released.
    m_state->driver =
        std::jthread([state = m_state.get()](std::stop_token stop) { state->drive(stop); });
}

TransferPool::~TransferPool() {
    m_state->driver.request_stop();
    // Wakes the poll, so the driver sees the stop without waiting out its timeout.
    curl_multi_wakeup(m_state->multi.get());
    m_state->driver.join();
}

TransferPool& TransferPool::shared() {
    // Built on the first call; a function-local static is initialised only once, even when several
    // threads call at the same time.
    static TransferPool pool;
    return pool;
}

CURLcode TransferPool::perform(CURL* easy, const std::stop_token& stop) {
    if (stop.stop_requested()) {
        throw CancelledError();
    }
    State& state = *m_state;
    Transfer transfer;
    transfer.easy = easy;
    {
        const std::lock_guard lock(state.mutex);
        state.waiting.push_back(&transfer);
    }
    curl_multi_wakeup(state.multi.get());
    {
        // Registered only after the transfer is queued. If stop is already requested, the callback
        // runs right here, before the lock below is taken. Destroying the callback waits for one
        // that is running on another thread, so nothing touches the transfer after this block.
        const std::stop_callback cancel(stop, [&state, &transfer] {
            {
                const std::lock_guard lock(state.mutex);
                transfer.cancel = true;
            }
            curl_multi_wakeup(state.multi.get());
        });
        std::unique_lock lock(state.mutex);
        transfer.ended.wait(lock, [&transfer] { return transfer.done; });
    }
    // Once cancel is set, CancelledError is thrown even if curl had already finished the transfer.
    if (transfer.cancel) {
        throw CancelledError();
    }
    return transfer.result;
}

} // namespace korvane
