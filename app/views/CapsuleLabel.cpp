/*
 * Paints a rounded fill behind ordinary label text. The constructor sets plain text, a font,
 * margins that pad the capsule, and a fixed size.
 */
#include "views/CapsuleLabel.hpp"

#include "views/ViewStyle.hpp"

#include <QPainter>

namespace korvane {

CapsuleLabel::CapsuleLabel(const QFont& font, int horizontalMargin, int verticalMargin,
                           QWidget* parent)
    : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setFont(font);
    setContentsMargins(horizontalMargin, verticalMargin, horizontalMargin, verticalMargin);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CapsuleLabel::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ViewStyle::quaternaryFill(palette()));
        const QRectF r = QRectF(rect());
        // A radius of half the height makes fully round ends: a 20-pixel-high label gets a radius
        // of 10.
        painter.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    }
    // The painter's scope closes before QLabel paints the text over the fill with its own painter.
    QLabel::paintEvent(event);
}

} // namespace korvane
