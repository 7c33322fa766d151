/*
 * Fills "{}" marks from left to right, one argument each. Once the arguments run out, the rest of
 * the text is copied as is, marks included, and any extra arguments are dropped.
 */
#include "Message.hpp"

namespace korvane::MessageDetail {

std::string fill(std::string_view text, std::span<const std::string> arguments) {
    std::string result;
    result.reserve(text.size());
    std::size_t next = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t mark = text.find("{}", at);
        if (mark == std::string_view::npos || next == arguments.size()) {
            result += text.substr(at);
            break;
        }
        result += text.substr(at, mark - at);
        result += arguments[next++];
        at = mark + 2;
    }
    return result;
}

} // namespace korvane::MessageDetail
