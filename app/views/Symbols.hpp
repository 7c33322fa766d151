#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// The few symbols the views draw themselves, so they scale and take any colour.
namespace korvane::Symbols {

enum class Symbol {
    checkmarkShield,
    shieldLeftHalf,
    warningTriangle,
    magnifyingGlass,
    xmarkCircle,
    minusCircle,
};

// Draws the symbol centred in rect. Cut-outs (the mark inside a filled shape) take cutout.
void paint(QPainter& painter, Symbol symbol, const QRectF& rect, const QColor& color,
           const QColor& cutout);

} // namespace korvane::Symbols
