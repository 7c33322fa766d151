#pragma once

#include <string>
#include <string_view>

// Remote text kept from steering a terminal or a text layout: control characters (C0, DEL, C1)
// can clear a screen, retitle a window or forge a line, and the bidirectional embedding,
// override and isolate controls (U+202A to U+202E, U+2066 to U+2069) can show text reversed.
// Input is UTF-8; in the texts returned, bytes that were not valid UTF-8 have become U+FFFD.
namespace korvane::SafeText {

// Line breaks and tabs (with the blanks around them) become one blank, none at either end;
// other control characters are removed. Text without any comes back unchanged.
std::string withoutControls(std::string_view text);

// Every control character shown as U+FFFD, line breaks and tabs as one blank each: for a last
// line of defence where text is printed.
std::string controlsReplaced(std::string_view text);

} // namespace korvane::SafeText
