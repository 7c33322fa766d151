// TextClean over arbitrary bytes; the first two bytes choose the length limit.
#include "text/TextClean.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    // 0 means no limit; otherwise 1 to 1023 characters.
    const std::size_t chosen = (std::size_t(data[0]) << 8 | data[1]) % 1024;
    const std::optional<std::size_t> limit =
        chosen == 0 ? std::nullopt : std::optional<std::size_t>(chosen);
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);

    const std::string plain = TextClean::plain(text, limit);
    // One line, white space collapsed and trimmed, within the limit.
    if (plain.find_first_of("\t\n\r") != std::string::npos ||
        plain.find("  ") != std::string::npos || plain.starts_with(' ') || plain.ends_with(' ') ||
        (limit && TextClean::prefix(plain, *limit) != plain)) {
        std::abort();
    }
    TextClean::decodeEntities(text);
    TextClean::prefix(text, chosen);
    TextClean::trimmed(text);
    return 0;
}
