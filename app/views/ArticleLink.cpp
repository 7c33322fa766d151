/*
 * A URL passes only if it parses in strict mode, its scheme is http or https, and its host is not
 * empty.
 */
#include "views/ArticleLink.hpp"

#include <QUrl>

namespace korvane::ArticleLink {

bool isOpenable(const std::string& url) {
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    const QString scheme = parsed.scheme();
    return parsed.isValid() && (scheme == u"http" || scheme == u"https") &&
           !parsed.host().isEmpty();
}

} // namespace korvane::ArticleLink
