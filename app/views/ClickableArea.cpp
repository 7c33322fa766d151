/*
 * Turns a plain button into a row hit area. Painting draws only a style focus frame, and key
 * handling clicks on Enter or Return and reports arrows and Delete as signals.
 */
#include "views/ClickableArea.hpp"

#include <QKeyEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace korvane {

ClickableArea::ClickableArea(QWidget* parent)
    : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    // Tab only: a mouse click should not leave a focus frame behind.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void ClickableArea::paintEvent(QPaintEvent*) {
    // Nothing is painted without focus; the child widgets draw the content.
    if (!hasFocus()) {
        return;
    }
    QStylePainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.backgroundColor = palette().color(QPalette::Window);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
}

void ClickableArea::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        click();
        return;
    case Qt::Key_Up:
        emit stepRequested(-1);
        return;
    case Qt::Key_Down:
        emit stepRequested(1);
        return;
    case Qt::Key_Delete:
        emit deleteRequested();
        return;
    default:
        // Every other key, including Space, goes to QAbstractButton, which handles Space as a
        // click.
        QAbstractButton::keyPressEvent(event);
    }
}

} // namespace korvane
