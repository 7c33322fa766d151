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
struct CurlUrlDelete {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
struct CurlStringDelete {
    void operator()(char* text) const { curl_free(text); }
};

using CurlEasy = std::unique_ptr<CURL, CurlEasyDelete>;
using CurlMulti = std::unique_ptr<CURLM, CurlMultiDelete>;
using CurlSlist = std::unique_ptr<curl_slist, CurlSlistDelete>;
using CurlUrl = std::unique_ptr<CURLU, CurlUrlDelete>;
using CurlString = std::unique_ptr<char, CurlStringDelete>;

} // namespace korvane
