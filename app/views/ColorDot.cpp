/*
 * Paints a 9-by-9 filled circle in the stored colour. setColor repaints at once.
 */
#include "views/ColorDot.hpp"

#include <QPainter>

namespace korvane {

ColorDot::ColorDot(QColor color, int topOffset, QWidget* parent)
    : QWidget(parent)
    , m_color(color)
    , m_topOffset(topOffset) {
    // The widget is made topOffset taller to fit the dot's offset: an offset of 3 gives 9 by 12.
    setFixedSize(9, 9 + topOffset);
}

void ColorDot::setColor(QColor color) {
    m_color = color;
    update();
}

void ColorDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawEllipse(QRectF(0, m_topOffset, 9, 9));
}

} // namespace korvane
