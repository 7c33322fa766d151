#pragma once

#include "model/Settings.hpp"

#include <QPalette>
#include <QString>
#include <optional>

namespace korvane {

// The application-wide light or dark look: Fusion with a light or dark palette when the user
// forces one, the platform's own style and palette otherwise.
class Appearance {
public:
    enum class Scheme { light, dark };

    // Light or dark; "system" forces nothing.
    static std::optional<Scheme> forcedScheme(Settings::Appearance appearance);
    static QPalette palette(Scheme scheme);

    // Remembers the platform's style, to return to it; create once QApplication exists.
    Appearance();

    void apply(Settings::Appearance appearance);
    // Whether the desktop's own palette is dark, whatever the application forces: the panel
    // follows the desktop.
    bool platformIsDark() const;

private:
    QString m_platformStyle;
    QPalette m_platformPalette;
    bool m_forced = false;
};

} // namespace korvane
