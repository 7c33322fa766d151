/*
 * Draws a three-quarter arc in the palette's placeholder colour and turns it 30 degrees every 80
 * ms while the widget is shown. The timer starts in showEvent and stops in hideEvent, so a hidden
 * spinner causes no repaints.
 */
#include "views/Spinner.hpp"

#include <QPainter>

namespace korvane {

Spinner::Spinner(int size, QWidget* parent)
    : QWidget(parent) {
    setFixedSize(size, size);
    m_timer.setInterval(80);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Twelve ticks make a full turn, about once a second.
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double width = qMax(1.5, height() / 7.0);
    QPen pen(palette().color(QPalette::PlaceholderText), width);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const QRectF r = QRectF(rect()).adjusted(width, width, -width, -width);
    // Qt measures arcs in sixteenths of a degree, counter-clockwise.
    painter.drawArc(r, -m_angle * 16, 270 * 16);
}

void Spinner::showEvent(QShowEvent* event) {
    m_timer.start();
    QWidget::showEvent(event);
}

void Spinner::hideEvent(QHideEvent* event) {
    m_timer.stop();
    QWidget::hideEvent(event);
}

} // namespace korvane
