/*
 * Builds one libcurl POST for an http or https address, runs it on the shared TransferPool and
 * returns the status and body of whatever answer came back. Header lines are made safe and
 * gathered into one list that, with the error buffer and the capped answer buffer, is declared
 * before the easy handle so it outlives it. Only an answer beyond maxPostAnswerBytes or a curl
 * failure throws; any HTTP status, 4xx and 5xx included, is handed back for the caller to judge.
 */
#include "fetch/HTTPPost.hpp"

#include "fetch/CurlHandles.hpp"
#include "fetch/CurlTransfer.hpp"
#include "fetch/FetchErrors.hpp"
#include "fetch/HTTP.hpp"
#include "fetch/TransferPool.hpp"

#include <algorithm>
#include <cmath>

namespace korvane::HTTP {

namespace {

using CurlTransfer::setOption;

// Carriage return, line feed and NUL become blanks so a value cannot end its line early and start
// another header: "a\r\nX: y" becomes "a  X: y".
std::string headerLine(const std::string& name, const std::string& value) {
    std::string line = name + ": " + value;
    std::replace_if(
        line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; }, ' ');
    return line;
}

CurlSlist headerList(const PostRequest& request) {
    CurlSlist list;
    const auto append = [&list](const std::string& line) {
        // curl_slist_append returns the head of the grown chain, or null leaving the old list
        // untouched and still owned, so the list is freed as the exception unwinds.
        curl_slist* grown = curl_slist_append(list.get(), line.c_str());
        if (!grown) {
            throw TransportError("Could not initialise libcurl");
        }
        (void)list.release();
        list.reset(grown);
    };
    append(headerLine("Content-Type", request.contentType));
    // No "Expect: 100-continue" round trip before a small body.
    append("Expect:");
    for (const auto& [name, value] : request.headers) {
        append(headerLine(name, value));
    }
    return list;
}

} // namespace

PostResponse post(const std::string& url, const PostRequest& request, double timeoutSeconds,
                  std::stop_token stop) {
    const std::string host = CurlTransfer::webHost(url);
    // Sent on the pool every transfer shares, under its caps on connections.
    TransferPool& pool = TransferPool::shared();

    // Declared before the easy handle, which refers to them until it is cleaned up.
    const CurlSlist headers = headerList(request);
    char errorText[CURL_ERROR_SIZE] = {};
    CurlTransfer::CappedBody answer(maxPostAnswerBytes);
    const CurlEasy easy(curl_easy_init());
    if (!easy) {
        throw TransportError("Could not initialise libcurl");
    }
    CURL* handle = easy.get();
    // Clamped to at least 1 ms because curl reads a zero limit as none; 0.0004 s rounds to 0 and
    // becomes 1 ms.
    const long limitMs = std::max(1L, std::lround(timeoutSeconds * 1000));

    setOption(handle, CURLOPT_URL, url.c_str());
    setOption(handle, CURLOPT_POST, 1L);
    // curl does not copy these bytes; request.body stays alive through perform because request is
    // held by reference for the whole call. With the size set explicitly the body may contain NUL
    // bytes.
    setOption(handle, CURLOPT_POSTFIELDS, request.body.data());
    setOption(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    setOption(handle, CURLOPT_USERAGENT, userAgent.data());
    setOption(handle, CURLOPT_HTTPHEADER, headers.get());
    setOption(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    setOption(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    setOption(handle, CURLOPT_FOLLOWLOCATION, 1L);
    setOption(handle, CURLOPT_MAXREDIRS, 10L);
    // Keeps the method and body on 301 and 302, which curl would otherwise turn into a GET.
    setOption(handle, CURLOPT_POSTREDIR,
              static_cast<long>(CURL_REDIR_POST_301 | CURL_REDIR_POST_302));
    setOption(handle, CURLOPT_CONNECTTIMEOUT_MS, limitMs);
    setOption(handle, CURLOPT_TIMEOUT_MS, limitMs);
    CurlTransfer::collectInto(handle, answer);
    setOption(handle, CURLOPT_ERRORBUFFER, errorText);
    setOption(handle, CURLOPT_NOSIGNAL, 1L);
    // As for a GET on the pool: a connection ends with its transfer and is never kept idle.
    setOption(handle, CURLOPT_FORBID_REUSE, 1L);

    const CURLcode result = pool.perform(handle, stop);
    // Checked before the curl code, so an oversize answer is reported as such whatever code curl
    // returned.
    if (answer.tooLarge) {
        throw HTTPError("Response too large from " + host);
    }
    if (result != CURLE_OK) {
        throw TransportError(errorText[0] != '\0' ? errorText : curl_easy_strerror(result));
    }
    PostResponse response;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response.status);
    response.body = std::move(answer.bytes);
    return response;
}

} // namespace korvane::HTTP
