#pragma once

#include <array>
#include <concepts>
#include <span>
#include <string>
#include <string_view>

// The formatter of the command line's message table (Messages.hpp): "{}" in a text marks where
// the next argument goes, so a translated table may move the arguments within a sentence.
namespace korvane {

namespace MessageDetail {

std::string fill(std::string_view text, std::span<const std::string> arguments);

inline std::string argumentText(std::string_view text) {
    return std::string(text);
}

template <std::integral Number>
std::string argumentText(Number number) {
    return std::to_string(number);
}

} // namespace MessageDetail

// The text with its "{}" replaced by the arguments in order; a "{}" without an argument stays.
template <typename... Arguments>
std::string message(std::string_view text, const Arguments&... arguments) {
    const std::array<std::string, sizeof...(Arguments)> texts{
        MessageDetail::argumentText(arguments)...};
    return MessageDetail::fill(text, texts);
}

} // namespace korvane
