#pragma once

#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace korvane::HTTP {

inline constexpr std::string_view userAgent = "Korvane/1.0 (open-source cyber news monitor)";
// Larger answers fail rather than exhaust memory; counted after content decoding.
inline constexpr std::size_t maxResponseBytes = 64 * 1024 * 1024;

// GET url and return the whole (decoded) body. timeoutSeconds bounds connecting and any stretch
// without progress; totalSeconds, when given, the whole request. No cookies, no cache, only
// http and https, also after a redirect (at most 10). Runs in the process's TransferPool.
// Throws HTTPError ("Invalid URL", "HTTP <code> from <host>", "Response too large from <host>",
// ...), TransportError (the connection failed, in words: "Could not connect to <host>") or
// CancelledError once stop is requested.
std::string get(const std::string& url, const std::string& accept, double timeoutSeconds,
                std::stop_token stop = {}, std::optional<double> totalSeconds = std::nullopt);

} // namespace korvane::HTTP
