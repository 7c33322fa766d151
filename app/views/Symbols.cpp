/*
 * Draws each symbol as paths in a square whose side is the shorter side of the target rect,
 * centred in it. Points are placed as fractions of that square through the at helper. The stroke
 * width scales with the square, and the painter's state is saved and restored so callers keep
 * their pen, brush and hints.
 */
#include "views/Symbols.hpp"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace korvane::Symbols {

namespace {

// A shield in the unit square: flat top, sides curving to a point at the bottom.
QPainterPath shieldPath(const QRectF& r) {
    // Unlike the square in paint, this maps x and y onto the rect's own width and height.
    const auto at = [&](double x, double y) {
        return QPointF(r.left() + x * r.width(), r.top() + y * r.height());
    };
    QPainterPath path(at(0.5, 0.04));
    path.cubicTo(at(0.66, 0.14), at(0.8, 0.16), at(0.92, 0.17));
    path.cubicTo(at(0.92, 0.6), at(0.8, 0.82), at(0.5, 0.97));
    path.cubicTo(at(0.2, 0.82), at(0.08, 0.6), at(0.08, 0.17));
    path.cubicTo(at(0.2, 0.16), at(0.34, 0.14), at(0.5, 0.04));
    path.closeSubpath();
    return path;
}

QPen roundPen(const QColor& color, double width) {
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

} // namespace

void paint(QPainter& painter, Symbol symbol, const QRectF& rect, const QColor& color,
           const QColor& cutout) {
    const double side = std::min(rect.width(), rect.height());
    const QRectF r(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    const auto at = [&](double x, double y) {
        return QPointF(r.left() + x * side, r.top() + y * side);
    };
    // The stroke is 9% of the side and never thinner than one pixel: side 20 gives 1.8 and side 10
    // gives 1.
    const double stroke = std::max(1.0, side * 0.09);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    switch (symbol) {
    case Symbol::checkmarkShield: {
        painter.setPen(roundPen(color, stroke));
        painter.setBrush(Qt::NoBrush);
        // Insetting by half the stroke keeps the outline's outer edge inside the square.
        painter.drawPath(shieldPath(r.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2)));
        QPainterPath check(at(0.32, 0.5));
        check.lineTo(at(0.45, 0.63));
        check.lineTo(at(0.69, 0.37));
        painter.drawPath(check);
        break;
    }
    case Symbol::shieldLeftHalf: {
        const QPainterPath shield =
            shieldPath(r.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2));
        QPainterPath left;
        // Only the part of the shield that overlaps the square's left half is filled. The whole
        // shield is then outlined.
        left.addRect(QRectF(r.left(), r.top(), side / 2, side));
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(shield.intersected(left));
        painter.setPen(roundPen(color, stroke));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shield);
        break;
    }
    case Symbol::warningTriangle: {
        QPainterPath triangle(at(0.5, 0.06));
        triangle.lineTo(at(0.97, 0.9));
        triangle.lineTo(at(0.03, 0.9));
        triangle.closeSubpath();
        painter.setPen(roundPen(color, stroke));
        // Filling and stroking with a round-joined pen rounds the triangle's corners.
        painter.setBrush(color);
        painter.drawPath(triangle);
        // The exclamation mark is drawn in the cutout colour over the fill. With a round cap,
        // drawPoint leaves a dot as wide as the pen.
        painter.setPen(roundPen(cutout, stroke * 1.2));
        painter.drawLine(at(0.5, 0.36), at(0.5, 0.6));
        painter.drawPoint(at(0.5, 0.76));
        break;
    }
    case Symbol::magnifyingGlass:
        painter.setPen(roundPen(color, stroke * 1.3));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(at(0.1, 0.1), at(0.68, 0.68)));
        painter.drawLine(at(0.64, 0.64), at(0.9, 0.9));
        break;
    case Symbol::xmarkCircle:
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        // The disc is inset by 4% of the side, and the cross is drawn on it in the cutout colour.
        painter.drawEllipse(r.adjusted(side * 0.04, side * 0.04, -side * 0.04, -side * 0.04));
        painter.setPen(roundPen(cutout, stroke * 1.2));
        painter.drawLine(at(0.34, 0.34), at(0.66, 0.66));
        painter.drawLine(at(0.66, 0.34), at(0.34, 0.66));
        break;
    case Symbol::minusCircle:
        painter.setPen(roundPen(color, stroke));
        painter.setBrush(Qt::NoBrush);
        // Insetting by the full stroke keeps the ring inside the square.
        painter.drawEllipse(r.adjusted(stroke, stroke, -stroke, -stroke));
        painter.drawLine(at(0.3, 0.5), at(0.7, 0.5));
        break;
    }
    painter.restore();
}

} // namespace korvane::Symbols
