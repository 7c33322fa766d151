#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Checking and repairing UTF-8 from remote sources. Safe to call from any thread.
namespace korvane::UTF8 {

// Whether the C0 control characters other than tab, line feed and carriage return, which XML 1.0
// forbids, count as invalid too.
enum class Controls { allowed, refused };

// The length of the longest prefix of text that is valid UTF-8 (no overlong forms, surrogates or
// values beyond U+10FFFF).
std::size_t validPrefix(std::string_view text, Controls controls = Controls::allowed);

inline bool isValid(std::string_view text, Controls controls = Controls::allowed) {
    return validPrefix(text, controls) == text.size();
}

// text with each invalid sequence replaced by U+FFFD, one per maximal subpart of a sequence (the
// Unicode recommendation that ICU and the WHATWG decoder follow). When replacedAt is given, the
// offset of each U+FFFD put into the result is appended to it.
std::string repaired(std::string_view text, Controls controls = Controls::allowed,
                     std::vector<std::size_t>* replacedAt = nullptr);

} // namespace korvane::UTF8
