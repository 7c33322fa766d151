#include "text/UTF8.hpp"

#include <cstdint>
#include <cstring>

namespace korvane::UTF8 {

namespace {

constexpr uint64_t everyByte = 0x0101010101010101u;
constexpr uint64_t highBits = 0x8080808080808080u;

bool isRefusedControl(unsigned char c) {
    return c < 0x20 && c != '\t' && c != '\n' && c != '\r';
}

// The high bit of each byte of x that is zero; bytes do not borrow from each other.
uint64_t zeroBytes(uint64_t x) {
    return ~(((x & ~highBits) + ~highBits) | x | ~highBits);
}

// Whether the eight bytes are all ASCII, and when controls are refused, none of them is one.
bool isPlainWord(uint64_t word, Controls controls) {
    if (word & highBits) {
        return false;
    }
    if (controls == Controls::allowed) {
        return true;
    }
    // Each byte is at least 0x80 before the subtraction, so none borrows.
    const uint64_t belowBlank = ~((word | highBits) - everyByte * 0x20) & highBits;
    if (belowBlank == 0) {
        return true;
    }
    const uint64_t lineOrTab = zeroBytes(word ^ (everyByte * '\t')) |
                               zeroBytes(word ^ (everyByte * '\n')) |
                               zeroBytes(word ^ (everyByte * '\r'));
    return (belowBlank & ~lineOrTab) == 0;
}

// The length of the valid sequence at p, or the length of the maximal subpart of an invalid one
// negated. p is not at end.
std::ptrdiff_t sequenceAt(const unsigned char* p, const unsigned char* end, Controls controls) {
    const unsigned char c = *p;
    if (c < 0x80) {
        return controls == Controls::refused && isRefusedControl(c) ? -1 : 1;
    }
    int continuations;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        continuations = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
        continuations = 2;
        low = c == 0xE0 ? 0xA0 : 0x80;  // overlong
        high = c == 0xED ? 0x9F : 0xBF; // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        continuations = 3;
        low = c == 0xF0 ? 0x90 : 0x80;  // overlong
        high = c == 0xF4 ? 0x8F : 0xBF; // beyond U+10FFFF
    } else {
        return -1;
    }
    for (int i = 1; i <= continuations; ++i) {
        if (end - p <= i || p[i] < low || p[i] > high) {
            return -i;
        }
        low = 0x80;
        high = 0xBF;
    }
    return continuations + 1;
}

} // namespace

std::size_t validPrefix(std::string_view text, Controls controls) {
    const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = begin + text.size();
    const auto* p = begin;
    while (p != end) {
        // Skip ASCII eight bytes at a time; feed text is mostly ASCII.
        while (end - p >= 8) {
            uint64_t word;
            std::memcpy(&word, p, 8);
            if (!isPlainWord(word, controls)) {
                break;
            }
            p += 8;
        }
        if (p == end) {
            break;
        }
        const std::ptrdiff_t length = sequenceAt(p, end, controls);
        if (length < 0) {
            break;
        }
        p += length;
    }
    return std::size_t(p - begin);
}

std::string repaired(std::string_view text, Controls controls,
                     std::vector<std::size_t>* replacedAt) {
    const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = begin + text.size();
    std::string out;
    out.reserve(text.size() + 16);
    std::size_t at = 0;
    for (;;) {
        const std::size_t valid = validPrefix(text.substr(at), controls);
        out.append(text, at, valid);
        at += valid;
        if (at == text.size()) {
            return out;
        }
        if (replacedAt) {
            replacedAt->push_back(out.size());
        }
        out += "\uFFFD";
        at += std::size_t(-sequenceAt(begin + at, end, controls));
    }
}

} // namespace korvane::UTF8
