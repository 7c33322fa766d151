/*
 * Rewrites untrusted UTF-8 so it carries no control characters. decodeAt reads one code point at a
 * time under strict UTF-8 rules, and kindOf sorts it as plain, line break or control. Both public
 * functions first ask alreadyClean, and return the input unchanged when nothing would change.
 * Otherwise they rebuild the text one code point at a time: withoutControls drops controls and
 * folds breaks into single blanks, while controlsReplaced shows each control as U+FFFD.
 */
#include "text/SafeText.hpp"

#include <cstdint>

namespace korvane::SafeText {

namespace {

// No code point that decodeAt builds reaches this value, so it cannot be mistaken for real text.
constexpr char32_t invalid = 0xFFFFFFFF;
constexpr std::string_view replacement = "\uFFFD";

enum class Kind { plain, lineBreak, control };

Kind kindOf(char32_t c) {
    switch (c) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case 0x85:   // next line
    case 0x2028: // line separator
    case 0x2029: // paragraph separator
        return Kind::lineBreak;
    default:
        break;
    }
    // C0 is below 0x20, DEL is 0x7F and C1 is 0x80 to 0x9F; the second test covers the
    // bidirectional embedding, override and isolate ranges.
    const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
    const bool bidi = (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
    return control || bidi ? Kind::control : Kind::plain;
}

struct Decoded {
    char32_t c;
    std::size_t length;
};

// The code point at pos, or `invalid` with the length of one byte.
Decoded decodeAt(std::string_view s, std::size_t pos) {
    // Past the end a byte reads as 0, which fails every continuation check, so a sequence cut
    // short by the end of the text decodes as invalid with length 1.
    const auto byte = [&](std::size_t k) { return pos + k < s.size() ? uint8_t(s[pos + k]) : 0; };
    const uint8_t lead = byte(0);
    if (lead < 0x80) {
        return {lead, 1};
    }
    std::size_t length = 0;
    char32_t c = 0;
    uint8_t low = 0x80;
    uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
        // E0 80 80 would be an overlong U+0000; a second byte of at least A0 forces U+0800 or
        // above, and ED up to 9F keeps out U+D800 to U+DFFF.
        low = lead == 0xE0 ? 0xA0 : 0x80;  // overlong
        high = lead == 0xED ? 0x9F : 0xBF; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;  // overlong
        high = lead == 0xF4 ? 0x8F : 0xBF; // beyond U+10FFFF
    } else {
        // Stray continuation bytes 80 to BF, the overlong leads C0 and C1, and F5 to FF all land
        // here.
        return {invalid, 1};
    }
    for (std::size_t k = 1; k < length; ++k) {
        const uint8_t next = byte(k);
        // Only the second byte has a narrowed range; every later byte must lie between 80 and BF.
        if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) {
            return {invalid, 1};
        }
        c = c << 6 | (next & 0x3F);
    }
    return {c, length};
}

// True when every byte is plain ASCII text, which is most remote text and needs no rewrite.
bool plainASCII(std::string_view s) {
    for (const char c : s) {
        const auto byte = uint8_t(c);
        // Tab and newline also fail here, so they take the decoding path below.
        if (byte < 0x20 || byte >= 0x7F) {
            return false;
        }
    }
    return true;
}

// True when nothing in s would change: valid UTF-8 without control characters.
bool alreadyClean(std::string_view s) {
    if (plainASCII(s)) {
        return true;
    }
    for (std::size_t pos = 0; pos < s.size();) {
        const Decoded d = decodeAt(s, pos);
        if (d.c == invalid || kindOf(d.c) != Kind::plain) {
            return false;
        }
        pos += d.length;
    }
    return true;
}

} // namespace

std::string withoutControls(std::string_view text) {
    if (alreadyClean(text)) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size());
    // Worked example: "a \n b" gives "a", the break pops the blank before it, the blank after the
    // break is skipped, then "b" brings one blank, which yields "a b". No blank is written at the
    // start, and a pending blank at the end is never written.
    bool pendingBlank = false;
    for (std::size_t pos = 0; pos < text.size();) {
        const Decoded d = decodeAt(text, pos);
        const std::string_view bytes = text.substr(pos, d.length);
        pos += d.length;
        if (d.c == invalid) {
            out += replacement;
            continue;
        }
        const Kind kind = kindOf(d.c);
        if (kind == Kind::lineBreak) {
            // The blanks before the break belong to the one blank it becomes.
            while (!out.empty() && out.back() == ' ') {
                out.pop_back();
            }
            pendingBlank = true;
        } else if (kind == Kind::plain && !(pendingBlank && d.c == ' ')) {
            if (pendingBlank && !out.empty()) {
                out += ' ';
            }
            pendingBlank = false;
            out += bytes;
        }
    }
    return out;
}

std::string controlsReplaced(std::string_view text) {
    if (alreadyClean(text)) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t pos = 0; pos < text.size();) {
        const Decoded d = decodeAt(text, pos);
        // Each invalid byte becomes its own U+FFFD, as a control character does.
        const Kind kind = d.c == invalid ? Kind::control : kindOf(d.c);
        if (kind == Kind::lineBreak) {
            out += ' ';
        } else if (kind == Kind::control) {
            out += replacement;
        } else {
            out += text.substr(pos, d.length);
        }
        pos += d.length;
    }
    return out;
}

} // namespace korvane::SafeText
