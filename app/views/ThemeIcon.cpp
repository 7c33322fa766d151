/*
 * Looks up a theme icon by name and falls back to a bundled SVG resource.
 */
#include "views/ThemeIcon.hpp"

namespace korvane::ThemeIcon {

QIcon get(const QString& freedesktopName, const QString& bundled) {
    return QIcon::fromTheme(freedesktopName,
                            QIcon(QStringLiteral(":/icons/") + bundled + QStringLiteral(".svg")));
}

} // namespace korvane::ThemeIcon
