/*
 * Percent-encodes text byte by byte: ASCII letters, digits and "-._~" are copied, and every other
 * byte becomes "%" followed by two upper-case hex digits.
 */
#include "ingestion/sources/PathSegment.hpp"

namespace korvane::PathSegment {

std::string encode(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        // The cast to unsigned char keeps bytes above 0x7F from going negative, so c >> 4 and c &
        // 0x0F always index 0 to 15. For example, byte 0xC3 becomes "%C3".
        const auto c = static_cast<unsigned char>(ch);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        if (unreserved) {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

} // namespace korvane::PathSegment
