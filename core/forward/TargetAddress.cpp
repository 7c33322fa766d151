/*
 * Checks, classifies and masks forwarding addresses, each starting from URL::parse. masked
 * rebuilds the URL from its parts and walks the path one segment at a time through maskedSegment.
 * That helper keeps listed API words, turns segments of up to three bytes into "…" and cuts longer
 * ones to three bytes, backing off to a UTF-8 character boundary.
 */
#include "forward/TargetAddress.hpp"

#include "fetch/URL.hpp"

#include <algorithm>
#include <array>

namespace korvane::TargetAddress {

namespace {

// Path words that name an API, not a secret.
constexpr std::array<std::string_view, 6> plainSegments = {"api",      "hooks",   "services",
                                                           "webhooks", "webhook", "v1"};

// Exact, case-sensitive comparison.
bool isPlain(std::string_view segment) {
    for (const auto word : plainSegments) {
        if (segment == word) {
            return true;
        }
    }
    return false;
}

// "abcdef" becomes "abc…" and "ab" becomes "…"; in "ab€x" byte 3 continues "€", so cut moves back
// to 2 and gives "ab…".
std::string maskedSegment(std::string_view segment) {
    if (segment.empty() || isPlain(segment)) {
        return std::string(segment);
    }
    constexpr std::size_t shown = 3;
    if (segment.size() <= shown) {
        return "…";
    }
    // Never half a UTF-8 character.
    std::size_t cut = shown;
    while (cut > 0 && (static_cast<unsigned char>(segment[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return std::string(segment.substr(0, cut)) + "…";
}

} // namespace

std::optional<std::string> problem(std::string_view url) {
    const auto parts = URL::parse(url);
    // Only scheme and host are checked; path, port and query may be anything URL::parse accepts.
    if (!parts || (parts->scheme != "http" && parts->scheme != "https")) {
        return "Not an http or https address";
    }
    if (parts->host.empty()) {
        return "The address has no host";
    }
    return std::nullopt;
}

ForwardKind detectKind(std::string_view url) {
    const auto parts = URL::parse(url);
    // Text that does not parse is treated as a generic webhook.
    if (!parts) {
        return ForwardKind::webhook;
    }
    const std::string& host = parts->host;
    if (host == "hooks.slack.com") {
        return ForwardKind::slack;
    }
    const bool discordHost = host == "discord.com" || host == "discordapp.com" ||
                             host == "ptb.discord.com" || host == "canary.discord.com";
    // A matching host alone is not enough; the path must also start with "/api/webhooks/".
    if (discordHost && parts->path.starts_with("/api/webhooks/")) {
        return ForwardKind::discord;
    }
    if (host == "ntfy.sh" || host.starts_with("ntfy.")) {
        return ForwardKind::ntfy;
    }
    return ForwardKind::webhook;
}

std::string masked(std::string_view url) {
    const auto parts = URL::parse(url);
    if (!parts) {
        return "(not a valid address)";
    }
    std::string out = parts->scheme + "://";
    if (parts->user) {
        out += "***@";
    }
    out += parts->host;
    if (!parts->port.empty()) {
        out += ":" + parts->port;
    }
    std::string_view path = parts->path;
    // Each pass drops one "/" and one segment; "/hooks/abcdef" gives "/hooks/abc…", and a trailing
    // "/" adds an empty segment, which stays empty.
    while (!path.empty()) {
        path.remove_prefix(1); // the "/"
        const std::size_t end = std::min(path.find('/'), path.size());
        out += "/" + maskedSegment(path.substr(0, end));
        path.remove_prefix(end);
    }
    if (parts->query) {
        out += "?…";
    }
    return out;
}

} // namespace korvane::TargetAddress
