/*
 * Accepts text as a link only when it parses strictly as a valid http or https URL with a host.
 */
#include "views/WebLink.hpp"

namespace korvane::WebLink {

std::optional<QUrl> parse(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty()) {
        return std::nullopt;
    }
    return url;
}

} // namespace korvane::WebLink
