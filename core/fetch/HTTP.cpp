#include "fetch/HTTP.hpp"

#include "fetch/CurlHandles.hpp"
#include "fetch/FetchErrors.hpp"
#include "fetch/Url.hpp"

#include <algorithm>
#include <cmath>

namespace korvane::HTTP {

namespace {

// libcurl's global state must exist before the first handle and is set up once per process.
class CurlGlobal {
public:
    CurlGlobal()
        : m_ok(curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK) {}
    ~CurlGlobal() {
        if (m_ok) {
            curl_global_cleanup();
        }
    }
    CurlGlobal(const CurlGlobal&) = delete;
    CurlGlobal& operator=(const CurlGlobal&) = delete;
    bool ok() const { return m_ok; }

private:
    bool m_ok;
};

void requireCurl() {
    static const CurlGlobal global;
    if (!global.ok()) {
        throw TransportError("Could not initialise libcurl");
    }
}

struct Body {
    std::string bytes;
    bool tooLarge = false;
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
    auto& body = *static_cast<Body*>(user);
    const std::size_t length = size * count;
    if (length > maxResponseBytes - body.bytes.size()) {
        body.tooLarge = true;
        return 0; // anything but length aborts the transfer
    }
    body.bytes.append(data, length);
    return length;
}

template <class Value>
void setOption(CURL* easy, CURLoption option, Value value) {
    if (const CURLcode code = curl_easy_setopt(easy, option, value); code != CURLE_OK) {
        throw TransportError(curl_easy_strerror(code));
    }
}

void check(CURLMcode code) {
    if (code != CURLM_OK) {
        throw TransportError(curl_multi_strerror(code));
    }
}

// Keeps the easy handle in the multi handle for exactly the transfer's lifetime.
class Attachment {
public:
    Attachment(CURLM* multi, CURL* easy)
        : m_multi(multi)
        , m_easy(easy) {
        check(curl_multi_add_handle(multi, easy));
    }
    ~Attachment() { curl_multi_remove_handle(m_multi, m_easy); }
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

private:
    CURLM* m_multi;
    CURL* m_easy;
};

// Runs the transfer on a multi handle so that a stop request wakes the poll at once instead of
// waiting for curl's next progress callback (about once a second on an idle connection).
CURLcode perform(CURL* easy, const std::stop_token& stop) {
    const CurlMulti multi(curl_multi_init());
    if (!multi) {
        throw TransportError("Could not initialise libcurl");
    }
    const Attachment attachment(multi.get(), easy);
    const std::stop_callback wake(stop, [handle = multi.get()] { curl_multi_wakeup(handle); });
    for (;;) {
        if (stop.stop_requested()) {
            throw CancelledError();
        }
        int running = 0;
        check(curl_multi_perform(multi.get(), &running));
        if (running == 0) {
            break;
        }
        check(curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr));
    }
    int queued = 0;
    while (const CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
            return message->data.result;
        }
    }
    return CURLE_GOT_NOTHING;
}

} // namespace

std::string get(const std::string& url, const std::string& accept, double timeoutSeconds,
                std::stop_token stop) {
    const auto parts = Url::parse(url);
    if (!parts) {
        throw HTTPError("Invalid URL");
    }
    const std::string& host = parts->host.empty() ? url : parts->host;
    requireCurl();

    // Declared before the easy handle, which refers to them until it is cleaned up.
    const std::string acceptHeader = "Accept: " + accept;
    const CurlSlist headers(curl_slist_append(nullptr, acceptHeader.c_str()));
    char errorText[CURL_ERROR_SIZE] = {};
    Body body;
    const CurlEasy easy(curl_easy_init());
    if (!headers || !easy) {
        throw TransportError("Could not initialise libcurl");
    }
    CURL* handle = easy.get();
    const long limitMs = std::lround(timeoutSeconds * 1000);
    const long noProgressSeconds = std::max(1L, static_cast<long>(std::ceil(timeoutSeconds)));

    setOption(handle, CURLOPT_URL, url.c_str());
    setOption(handle, CURLOPT_HTTPGET, 1L);
    setOption(handle, CURLOPT_USERAGENT, userAgent.data());
    setOption(handle, CURLOPT_HTTPHEADER, headers.get());
    // Every encoding this libcurl can decode is offered and decoded.
    setOption(handle, CURLOPT_ACCEPT_ENCODING, "");
    // Only http and https, also after a redirect: a feed must never make us read file:// or
    // speak another protocol.
    setOption(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    setOption(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    setOption(handle, CURLOPT_FOLLOWLOCATION, 1L);
    setOption(handle, CURLOPT_MAXREDIRS, 10L);
    // The request time limit: for connecting, and as the longest stretch without a byte.
    setOption(handle, CURLOPT_CONNECTTIMEOUT_MS, limitMs);
    setOption(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    setOption(handle, CURLOPT_LOW_SPEED_TIME, noProgressSeconds);
    setOption(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxResponseBytes));
    setOption(handle, CURLOPT_WRITEFUNCTION, collect);
    setOption(handle, CURLOPT_WRITEDATA, &body);
    setOption(handle, CURLOPT_ERRORBUFFER, errorText);
    // Many fetches run on threads at once; signals must not be used for DNS timeouts.
    setOption(handle, CURLOPT_NOSIGNAL, 1L);
    // No cookie engine is enabled (no CURLOPT_COOKIEFILE), and libcurl keeps no response cache.

    const CURLcode result = perform(handle, stop);
    if (body.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
        throw HTTPError("Response too large from " + host);
    }
    if (result != CURLE_OK) {
        throw TransportError(errorText[0] != '\0' ? errorText : curl_easy_strerror(result));
    }
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299) {
        throw HTTPError("HTTP " + std::to_string(status) + " from " + host);
    }
    return std::move(body.bytes);
}

} // namespace korvane::HTTP
