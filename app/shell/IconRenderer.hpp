#pragma once

#include "model/IconState.hpp"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>
#include <array>
#include <optional>

// The tray icon drawn in code: a disc in the colour of what needs attention with the count in it,
// as large as the square allows, white with a dark outline so it reads on any panel. Critical
// has a deeper red and a "!", and pulses while undismissed; a small clock marks a stale state.
namespace korvane::IconRenderer {

// How the panel wants its icons: the outline contrasts with the panel, and a symbolic icon is
// drawn in the panel's text colour alone.
struct Look {
    bool darkPanel = false;
    bool symbolic = false;

    bool operator==(const Look&) const = default;
};

// The sides tray hosts ask for: XEmbed trays at 22 or 24, StatusNotifier hosts up to 44 on HiDPI.
inline constexpr std::array<int, 4> traySizes{22, 24, 32, 44};

// Grey without a severity, blue for Low, orange for Medium, red for High, deep red for Critical.
QColor baseColor(const std::optional<IconState>& state);
// The panel's text colour, which a symbolic icon is drawn in.
QColor ink(const Look& look);

// "7", "99+" above 99, with "!" after it while a Critical incident is undismissed; absent when
// nothing needs attention.
std::optional<QString> countText(const std::optional<IconState>& state);

// A square of side logical pixels at the given device pixel ratio. Pure: the same arguments give
// the same image.
QImage render(const std::optional<IconState>& state, bool pulseOn, const Look& look, int side,
              qreal devicePixelRatio);
// The icon at every tray size, so the host picks its own.
QIcon trayIcon(const std::optional<IconState>& state, bool pulseOn, const Look& look,
               qreal devicePixelRatio);

// The tray's tooltip, which also carries the count and severity for hosts that crop the icon.
QString tooltip(const std::optional<IconState>& state);

} // namespace korvane::IconRenderer
