/*
 * Paints the background of a container widget as a rounded rectangle in one of two styles fixed at
 * construction. The colour constructor uses the fill style with its own colour in place of the
 * palette's faint fill.
 */
#include "views/RoundedPanel.hpp"

#include "views/ViewStyle.hpp"

#include <QPainter>

namespace korvane {

RoundedPanel::RoundedPanel(Style style, double radius, QWidget* parent)
    : QWidget(parent)
    , m_style(style)
    , m_radius(radius) {}

RoundedPanel::RoundedPanel(QColor fill, double radius, QWidget* parent)
    : QWidget(parent)
    , m_style(Style::faintFill)
    , m_radius(radius)
    , m_fill(fill) {}

void RoundedPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // This is read from the palette on every paint, so the fill and the outline follow palette
    // changes.
    const QColor faint = ViewStyle::quaternaryFill(palette());
    switch (m_style) {
    case Style::faintFill:
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_fill.value_or(faint));
        painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
        break;
    case Style::outline: {
        QColor line = faint;
        // The outline is the faint colour at a quarter of its opacity.
        line.setAlphaF(0.25);
        painter.setPen(QPen(line, 1));
        painter.setBrush(Qt::NoBrush);
        // The half-pixel inset puts the 1-pixel pen on pixel centres, so the edge is neither
        // clipped by the widget's bounds nor blurred across two pixels.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
        break;
    }
    }
}

} // namespace korvane
