#pragma once

#include <curl/curl.h>

#include <memory>
#include <stop_token>

namespace korvane {

// Every HTTP transfer of the process runs on one curl multi handle, driven by one thread, under a
// cap on simultaneous connections: thousands of sources cost a handful of descriptors and no
// thread each. Transfers beyond the caps wait in curl's queue.
class TransferPool {
public:
    static constexpr long maxConnections = 16;
    static constexpr long maxConnectionsPerHost = 4;

    // The process's pool, started on first use; libcurl's global state is set up with it.
    static TransferPool& shared();

    // Runs the prepared easy handle to its end and returns curl's result. Once stop is requested
    // the transfer is taken out of the pool and CancelledError thrown. The handle is free again
    // when this returns or throws.
    CURLcode perform(CURL* easy, const std::stop_token& stop);

    ~TransferPool();
    TransferPool(const TransferPool&) = delete;
    TransferPool& operator=(const TransferPool&) = delete;

private:
    TransferPool();
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace korvane
