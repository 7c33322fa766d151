#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvane::URL {

// The pieces of an absolute URL as libcurl's URL parser reads it.
struct Parts {
    std::string scheme; // lower case
    std::string host;   // empty when the URL has none (file:///x)
    std::string port;   // empty unless written
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;
    std::optional<std::string> user;
};

// Absent when the text is not an absolute URL with a syntactically valid scheme.
std::optional<Parts> parse(std::string_view text);

// Percent-encodes a query name or value: a blank becomes %20, and "&", "=", "+" and "#" are
// encoded too, so the text reaches the server as written.
std::string encodeQueryComponent(std::string_view text);
// Percent-encodes everything but the unreserved characters, so a remote value stays one segment
// of a path ("/" and ".." cannot escape it).
std::string encodePathSegment(std::string_view text);

} // namespace korvane::URL
