#pragma once

#include <QPalette>
#include <QString>
#include <optional>
#include <string_view>

namespace korvane {

// The application-wide light or dark look: Fusion with a light or dark palette when the user
// forces one, the platform's own style and palette otherwise.
class Appearance {
public:
    enum class Scheme { light, dark };

    // Exactly "light" or "dark"; anything else (the settings offer "system") forces nothing.
    static std::optional<Scheme> forcedScheme(std::string_view appearance);
    static QPalette palette(Scheme scheme);

    // Remembers the platform's style, to return to it; create once QApplication exists.
    Appearance();

    void apply(std::string_view appearance);

private:
    QString m_platformStyle;
};

} // namespace korvane
