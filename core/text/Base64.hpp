#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvane::Base64 {

// The bytes that standard base64 text (RFC 4648, "+" and "/") stands for; white space anywhere
// is skipped and the final padding may be left out. Absent for any other character, a misplaced
// "=" or a length no encoder writes.
std::optional<std::string> decode(std::string_view text);

} // namespace korvane::Base64
