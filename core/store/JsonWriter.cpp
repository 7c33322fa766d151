#include "store/JsonWriter.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace korvane {

namespace {

enum ByteKind : std::uint8_t { plain, escaped, multiByte };

constexpr std::array<ByteKind, 256> byteKinds = [] {
    std::array<ByteKind, 256> kinds{};
    for (int c = 0; c < 0x20; ++c) {
        kinds[c] = escaped;
    }
    kinds['"'] = kinds['\\'] = escaped;
    for (int c = 0x80; c < 0x100; ++c) {
        kinds[c] = multiByte;
    }
    return kinds;
}();

struct Sequence {
    std::size_t length; // bytes that belong to it: all of them, or the valid beginning
    bool complete;
};

// The UTF-8 sequence at p by the table of well-formed sequences (no overlong forms, surrogates or
// code points above U+10FFFF). An ill-formed one is measured up to the first byte that cannot
// continue it, which is how nlohmann-json decides what one U+FFFD replaces.
Sequence sequenceAt(const unsigned char* p, std::size_t available) {
    const unsigned char lead = p[0];
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return {0, false};
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (k >= available || p[k] < low || p[k] > high) {
            return {k, false};
        }
        low = 0x80;
        high = 0xBF;
    }
    return {length, true};
}

void appendEscape(std::string& out, unsigned char c) {
    switch (c) {
    case '"':
        out.append("\\\"");
        return;
    case '\\':
        out.append("\\\\");
        return;
    case '\b':
        out.append("\\b");
        return;
    case '\f':
        out.append("\\f");
        return;
    case '\n':
        out.append("\\n");
        return;
    case '\r':
        out.append("\\r");
        return;
    case '\t':
        out.append("\\t");
        return;
    default:
        constexpr std::string_view hex = "0123456789abcdef";
        const char code[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
        out.append(code, sizeof code);
    }
}

} // namespace

void JsonWriter::string(std::string_view value) {
    m_out.push_back('"');
    const auto* bytes = reinterpret_cast<const unsigned char*>(value.data());
    const std::size_t size = value.size();
    std::size_t pending = 0; // the first byte not yet appended
    std::size_t i = 0;
    while (i < size) {
        const ByteKind kind = byteKinds[bytes[i]];
        if (kind == plain) {
            ++i;
            continue;
        }
        if (kind == multiByte) {
            const Sequence sequence = sequenceAt(bytes + i, size - i);
            if (sequence.complete) {
                i += sequence.length;
                continue;
            }
            m_out.append(value.data() + pending, i - pending);
            m_out.append("\xEF\xBF\xBD");
            // The byte that broke the sequence is read again as a beginning of its own.
            i += sequence.length == 0 ? 1 : sequence.length;
        } else {
            m_out.append(value.data() + pending, i - pending);
            appendEscape(m_out, bytes[i]);
            ++i;
        }
        pending = i;
    }
    m_out.append(value.data() + pending, size - pending);
    m_out.push_back('"');
}

void JsonWriter::number(double value) {
    if (!std::isfinite(value)) {
        raw("null");
        return;
    }
    // nlohmann-json's own shortest form (Grisu2, with ".0" on whole numbers); the standard
    // library's shortest form differs in rare cases and in layout, and the bytes must not change.
    std::array<char, 64> buffer;
    const char* end =
        nlohmann::detail::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    m_out.append(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
}

void JsonWriter::integer(long long value) {
    std::array<char, 24> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    m_out.append(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
}

void JsonWriter::date(TimePoint value) {
    std::array<char, IsoDate::length + 2> buffer;
    buffer.front() = buffer.back() = '"';
    IsoDate::formatInto(value, buffer.data() + 1);
    m_out.append(buffer.data(), buffer.size());
}

} // namespace korvane
