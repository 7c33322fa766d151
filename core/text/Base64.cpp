#include "text/Base64.hpp"

#include <array>
#include <cstdint>

namespace korvane::Base64 {

namespace {

constexpr int8_t skip = -2;
constexpr int8_t invalid = -1;

constexpr std::array<int8_t, 256> sextets = [] {
    std::array<int8_t, 256> table{};
    table.fill(invalid);
    constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        table[uint8_t(alphabet[i])] = int8_t(i);
    }
    for (const unsigned char c : {' ', '\t', '\n', '\r', '\f', '\v'}) {
        table[c] = skip;
    }
    return table;
}();

} // namespace

std::optional<std::string> decode(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 4 * 3);
    uint32_t bits = 0;
    int count = 0;   // sextets in the current group of four
    int padding = 0; // "=" seen; only white space and more "=" may follow
    for (const char c : text) {
        const int8_t value = sextets[uint8_t(c)];
        if (value == skip) {
            continue;
        }
        if (c == '=') {
            ++padding;
            continue;
        }
        if (value == invalid || padding > 0) {
            return std::nullopt;
        }
        bits = bits << 6 | uint32_t(value);
        if (++count == 4) {
            out += char(bits >> 16);
            out += char(bits >> 8);
            out += char(bits);
            bits = 0;
            count = 0;
        }
    }
    // A last group of one sextet holds no whole byte; padding fills a group to four.
    if (count == 1 || (padding > 0 && count + padding != 4)) {
        return std::nullopt;
    }
    if (count == 2) {
        out += char(bits >> 4);
    } else if (count == 3) {
        out += char(bits >> 10);
        out += char(bits >> 2);
    }
    return out;
}

} // namespace korvane::Base64
