#pragma once

#include <string>
#include <string_view>

namespace korvane::PathSegment {

// Percent-encodes everything but the unreserved characters (letters, digits, "-._~"), so a value
// taken from a remote document stays one segment of the link it is put into ("/", "?" and "#"
// cannot reach the path, query or fragment).
std::string encode(std::string_view text);

} // namespace korvane::PathSegment
