#include "fetch/HTTP.hpp"

#include "fetch/CurlHandles.hpp"
#include "fetch/CurlTransfer.hpp"
#include "fetch/FetchErrors.hpp"
#include "fetch/TransferPool.hpp"

#include <algorithm>
#include <cmath>

namespace korvane::HTTP {

namespace {

using CurlTransfer::setOption;

long milliseconds(double seconds) {
    return std::lround(seconds * 1000);
}

// A time limit as the user reads it: whole seconds.
std::string secondsText(double seconds) {
    return std::to_string(std::max(1L, std::lround(seconds))) + " s";
}

// curl's time-out code stands for three different waits.
std::string timedOutMessage(CURL* easy, const std::string& host, long noProgressSeconds,
                            std::optional<double> totalSeconds) {
    curl_off_t connected = 0;
    curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connected);
    if (connected == 0) {
        return "Could not connect to " + host;
    }
    curl_off_t elapsed = 0;
    curl_easy_getinfo(easy, CURLINFO_TOTAL_TIME_T, &elapsed);
    // curl's clock for the limit starts a little before the one it reports.
    if (totalSeconds && double(elapsed) / 1e6 >= 0.95 * *totalSeconds) {
        return "No complete answer from " + host + " within " + secondsText(*totalSeconds);
    }
    return "No data from " + host + " for " + std::to_string(noProgressSeconds) + " s";
}

// A failed transfer in words for the source's status, naming the host it was for.
std::string transportMessage(CURLcode result, const char* curlText, const std::string& host) {
    switch (result) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return "Could not resolve " + host + " (offline?)";
    case CURLE_COULDNT_RESOLVE_PROXY:
        return "Could not resolve the proxy (offline?)";
    case CURLE_COULDNT_CONNECT:
        return "Could not connect to " + host;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return "Certificate problem with " + host;
    case CURLE_SSL_CONNECT_ERROR:
        return "Could not make a secure connection to " + host;
    case CURLE_TOO_MANY_REDIRECTS:
        return "Too many redirects from " + host;
    case CURLE_GOT_NOTHING:
        return "Empty reply from " + host;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        return "Connection to " + host + " broke off";
    case CURLE_BAD_CONTENT_ENCODING:
        return "Could not decompress the answer from " + host;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL: // also an answer in HTTP/0.9
        return "Not an HTTP answer from " + host;
    default:
        return std::string(curlText) + " (" + host + ")";
    }
}

} // namespace

std::string get(const std::string& url, const std::string& accept, double timeoutSeconds,
                std::stop_token stop, std::optional<double> totalSeconds) {
    const std::string webHost = CurlTransfer::webHost(url);
    const std::string& host = webHost.empty() ? url : webHost;
    TransferPool& pool = TransferPool::shared();

    // Declared before the easy handle, which refers to them until it is cleaned up.
    const std::string acceptHeader = "Accept: " + accept;
    const CurlSlist headers(curl_slist_append(nullptr, acceptHeader.c_str()));
    char errorText[CURL_ERROR_SIZE] = {};
    CurlTransfer::CappedBody body(maxResponseBytes);
    const CurlEasy easy(curl_easy_init());
    if (!headers || !easy) {
        throw TransportError("Could not initialise libcurl");
    }
    CURL* handle = easy.get();
    const long noProgressSeconds = std::max(1L, static_cast<long>(std::ceil(timeoutSeconds)));

    setOption(handle, CURLOPT_URL, url.c_str());
    setOption(handle, CURLOPT_HTTPGET, 1L);
    setOption(handle, CURLOPT_USERAGENT, userAgent.data());
    setOption(handle, CURLOPT_HTTPHEADER, headers.get());
    // Every encoding this libcurl can decode is offered and decoded.
    setOption(handle, CURLOPT_ACCEPT_ENCODING, "");
    setOption(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    setOption(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    setOption(handle, CURLOPT_FOLLOWLOCATION, 1L);
    setOption(handle, CURLOPT_MAXREDIRS, 10L);
    // The request time limit: for connecting, and as the longest stretch without a byte.
    setOption(handle, CURLOPT_CONNECTTIMEOUT_MS, milliseconds(timeoutSeconds));
    setOption(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    setOption(handle, CURLOPT_LOW_SPEED_TIME, noProgressSeconds);
    if (totalSeconds) {
        setOption(handle, CURLOPT_TIMEOUT_MS, milliseconds(*totalSeconds));
    }
    setOption(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxResponseBytes));
    CurlTransfer::collectInto(handle, body);
    setOption(handle, CURLOPT_ERRORBUFFER, errorText);
    // Transfers run on the pool's thread; signals must not be used for DNS timeouts.
    setOption(handle, CURLOPT_NOSIGNAL, 1L);
    // A connection ends with its transfer, as each had its own before the pool: an idle one
    // holds no descriptor, and a server's stray bytes never reach the next request.
    setOption(handle, CURLOPT_FORBID_REUSE, 1L);
    // Large reads: all transfers share one thread, and a big answer then costs a third less.
    setOption(handle, CURLOPT_BUFFERSIZE, 256L * 1024);
    // No cookie engine is enabled (no CURLOPT_COOKIEFILE), and libcurl keeps no response cache.

    const CURLcode result = pool.perform(handle, stop);
    if (body.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
        throw HTTPError("Response too large from " + host);
    }
    if (result == CURLE_OPERATION_TIMEDOUT) {
        throw TransportError(timedOutMessage(handle, host, noProgressSeconds, totalSeconds));
    }
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    if (result == CURLE_UNSUPPORTED_PROTOCOL && status >= 300 && status <= 399) {
        throw TransportError("Redirected from " + host +
                             " to an address that is not http or https");
    }
    if (result != CURLE_OK) {
        throw TransportError(transportMessage(
            result, errorText[0] != '\0' ? errorText : curl_easy_strerror(result), host));
    }
    if (status < 200 || status > 299) {
        throw HTTPError("HTTP " + std::to_string(status) + " from " + host);
    }
    return std::move(body.bytes);
}

} // namespace korvane::HTTP
