#include "views/ColorDot.hpp"

#include <QPainter>

namespace korvane {

ColorDot::ColorDot(QColor color, QWidget* parent)
    : QWidget(parent)
    , m_color(color) {
    setFixedSize(9, 9);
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
    painter.drawEllipse(QRectF(rect()));
}

} // namespace korvane
