#pragma once

#include "model/IconState.hpp"

#include <QColor>
#include <QImage>
#include <QString>
#include <optional>

// The tray icon drawn in code: a dot in the colour of what needs attention, the count beside it,
// and while a Critical incident is undismissed a white "!" in the dot and a halo that pulses.
namespace korvane::IconRenderer {

// Grey without a severity, green for Low, orange for Medium, red for High and Critical.
QColor baseColor(const std::optional<IconState>& state);

// An image 18 points high and 18 points wide, or ceil(count width) + 21 with a count, at the
// given device pixel ratio. Pure: the same arguments give the same image.
QImage render(const std::optional<IconState>& state, bool pulseOn, qreal devicePixelRatio);

// Tray hosts show square icons: the image centred on a transparent square of its larger side.
QImage squared(const QImage& image);

// The tray's tooltip, which also carries the count and severity for hosts that crop the icon.
QString tooltip(const std::optional<IconState>& state);

} // namespace korvane::IconRenderer
