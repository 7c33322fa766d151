#pragma once

#include <curl/curl.h>

#include <memory>

namespace korvane {

// Owners of libcurl's C handles: non-copyable, movable, released exactly once.
struct CurlEasyDelete {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct CurlMultiDelete {
    void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
struct CurlSlistDelete {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct CurlURLDelete {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
struct CurlStringDelete {
    void operator()(char* text) const { curl_free(text); }
};

using CurlEasy = std::unique_ptr<CURL, CurlEasyDelete>;
using CurlMulti = std::unique_ptr<CURLM, CurlMultiDelete>;
using CurlSlist = std::unique_ptr<curl_slist, CurlSlistDelete>;
using CurlURL = std::unique_ptr<CURLU, CurlURLDelete>;
using CurlString = std::unique_ptr<char, CurlStringDelete>;

// libcurl's global state, set up once per process before the first handle (reference-counted by
// libcurl, so more than one user may hold it). False when it could not be set up.
inline bool curlGlobalReady() {
    struct Global {
        Global()
            : ok(curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK) {}
        ~Global() {
            if (ok) {
                curl_global_cleanup();
            }
        }
        Global(const Global&) = delete;
        Global& operator=(const Global&) = delete;
        bool ok;
    };
    static const Global global;
    return global.ok;
}

} // namespace korvane
