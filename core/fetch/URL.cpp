/*
 * Splits an absolute URL with libcurl's URL API and percent-encodes text for use in a query or a
 * path. parse asks curl for each part separately; the scheme, host, port and path fall back to an
 * empty string, and the optional parts stay absent when curl has none.
 */
#include "fetch/URL.hpp"

#include "fetch/CurlHandles.hpp"

namespace korvane::URL {

namespace {

std::optional<std::string> part(CURLU* url, CURLUPart which) {
    char* raw = nullptr;
    // Any failure, including a part the URL does not have, reads as absent; the string that curl
    // allocated is handed to CurlString.
    if (curl_url_get(url, which, &raw, 0) != CURLUE_OK || raw == nullptr) {
        return std::nullopt;
    }
    const CurlString owned(raw);
    return std::string(owned.get());
}

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

bool keptInQuery(unsigned char c) {
    return isUnreserved(c) ||
           std::string_view("!$'()*,;:@/?").find(static_cast<char>(c)) != std::string_view::npos;
}

template <typename Keep>
std::string percentEncode(std::string_view text, Keep keep) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (keep(c)) {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

} // namespace

std::optional<Parts> parse(std::string_view text) {
    // The text is passed on as a C string, so an embedded NUL would cut it short.
    if (text.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    const CurlURL url(curl_url());
    if (!url) {
        return std::nullopt;
    }
    const std::string copy(text);
    // CURLU_NON_SUPPORT_SCHEME lets schemes that libcurl cannot fetch still parse.
    if (curl_url_set(url.get(), CURLUPART_URL, copy.c_str(), CURLU_NON_SUPPORT_SCHEME) !=
        CURLUE_OK) {
        return std::nullopt;
    }
    Parts parts;
    parts.scheme = part(url.get(), CURLUPART_SCHEME).value_or("");
    parts.host = part(url.get(), CURLUPART_HOST).value_or("");
    parts.port = part(url.get(), CURLUPART_PORT).value_or("");
    parts.path = part(url.get(), CURLUPART_PATH).value_or("");
    parts.query = part(url.get(), CURLUPART_QUERY);
    parts.fragment = part(url.get(), CURLUPART_FRAGMENT);
    parts.user = part(url.get(), CURLUPART_USER);
    return parts;
}

std::string encodeQueryComponent(std::string_view text) {
    return percentEncode(text, keptInQuery);
}

std::string encodePathSegment(std::string_view text) {
    return percentEncode(text, isUnreserved);
}

} // namespace korvane::URL
