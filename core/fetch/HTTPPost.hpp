#pragma once

#include <cstddef>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

// Sending a document, next to HTTP::get: the same client rules (user agent, no cookies, redirects
// to http/https only), for a short request and a short answer.
namespace korvane::HTTP {

// Answers beyond this fail: a receiver of a message has nothing long to say.
inline constexpr std::size_t maxPostAnswerBytes = 1024 * 1024;

struct PostRequest {
    std::string body;
    std::string contentType;
    // Extra header lines; line breaks in a value become blanks, so a value cannot add a header.
    std::vector<std::pair<std::string, std::string>> headers;
};

struct PostResponse {
    long status = 0;
    std::string body;
};

// POSTs the request to an http or https url and returns the answer whatever its status.
// timeoutSeconds bounds the whole exchange. A 301 or 302 redirect repeats the POST at the new
// address (a 303 turns it into a GET, as it means). Throws HTTPError ("Invalid URL", "Not an
// http or https address", "Response too large from <host>"), TransportError (curl's text, which
// names the host at most) or CancelledError once stop is requested.
PostResponse post(const std::string& url, const PostRequest& request, double timeoutSeconds,
                  std::stop_token stop = {});

} // namespace korvane::HTTP
