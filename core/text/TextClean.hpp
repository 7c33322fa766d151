#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// HTML fragments from remote sources to plain text. Input is UTF-8; in the texts returned, bytes
// that were not valid UTF-8 have become U+FFFD. Safe to call from any thread.
namespace korvane::TextClean {

// One line of plain text: script and style elements and tags removed, character references
// decoded, white space collapsed and trimmed. With a limit, a longer text keeps limit - 1
// characters (grapheme clusters) followed by "…".
std::string plain(std::string_view text, std::optional<std::size_t> limit = std::nullopt);

// Replaces the 14 known named references (case-insensitively) and numeric references to
// Unicode scalar values; any other reference stays as written.
std::string decodeEntities(std::string_view text);

// The first count characters (grapheme clusters) of text.
std::string prefix(std::string_view text, std::size_t count);

// text without Unicode white space (blanks, tabs, line breaks) at either end.
std::string_view trimmed(std::string_view text);

} // namespace korvane::TextClean
