#pragma once

#include <QIcon>

// Icons from the desktop's icon theme, so the views look like the rest of the desktop.
namespace korvane::ThemeIcon {

// The theme's icon of that freedesktop name, else the bundled one (":/icons/<bundled>.svg").
QIcon get(const QString& freedesktopName, const QString& bundled);

} // namespace korvane::ThemeIcon
