#pragma once

#include "fetch/FetchErrors.hpp"

#include <curl/curl.h>

#include <cstddef>
#include <string>

// What HTTP::get and HTTP::post share in preparing a transfer.
namespace korvane::CurlTransfer {

// The host of an http or https url. Throws HTTPError ("Invalid URL", "Not an http or https
// address"): a source or a target must never make us read file:// or speak another protocol.
std::string webHost(const std::string& url);

template <class Value>
void setOption(CURL* easy, CURLoption option, Value value) {
    if (const CURLcode code = curl_easy_setopt(easy, option, value); code != CURLE_OK) {
        throw TransportError(curl_easy_strerror(code));
    }
}

// An answer collected up to a limit; beyond it the transfer is aborted and tooLarge set.
struct CappedBody {
    explicit CappedBody(std::size_t limit)
        : limit(limit) {}
    std::size_t limit;
    std::string bytes;
    bool tooLarge = false;
};

// Collects into the CappedBody that CURLOPT_WRITEDATA names.
void collectInto(CURL* easy, CappedBody& body);

} // namespace korvane::CurlTransfer
