#pragma once

#include <cstddef>
#include <stop_token>
#include <string>
#include <string_view>

namespace korvane::HTTP {

inline constexpr std::string_view userAgent = "Korvane/1.0 (open-source cyber news monitor)";
// Larger answers fail rather than exhaust memory; counted after content decoding.
inline constexpr std::size_t maxResponseBytes = 64 * 1024 * 1024;

// GET url and return the whole (decoded) body. timeoutSeconds bounds connecting and any stretch
// without progress. No cookies, no cache, redirects only to http/https (at most 10).
// Throws HTTPError ("Invalid URL", "HTTP <code> from <host>", "Response too large from <host>"),
// TransportError (curl's readable text) or CancelledError once stop is requested.
std::string get(const std::string& url, const std::string& accept, double timeoutSeconds,
                std::stop_token stop = {});

} // namespace korvane::HTTP
