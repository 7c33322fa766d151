/*
 * Paints a text-only button: entering and leaving set m_hovered, which underlines the text; a
 * disabled button fades its palette colour, a pressed one darkens it, and the style draws the
 * focus frame.
 */
#include "views/LinkButton.hpp"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace korvane {

LinkButton::LinkButton(const QString& text, const QFont& font, QPalette::ColorRole role,
                       QWidget* parent)
    : QAbstractButton(parent)
    , m_role(role) {
    setText(text);
    setFont(font);
    setCursor(Qt::PointingHandCursor);
    // Tab focus only, so clicking does not move focus onto the link.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize LinkButton::sizeHint() const {
    // Two spare pixels beyond the text's advance.
    return {fontMetrics().horizontalAdvance(text()) + 2, fontMetrics().height()};
}

void LinkButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QFont font = this->font();
    font.setUnderline(m_hovered && isEnabled());
    painter.setFont(font);
    QColor color = palette().color(m_role);
    if (!isEnabled()) {
        // A disabled button keeps 45% of the colour's opacity.
        color.setAlphaF(color.alphaF() * 0.45);
    } else if (isDown()) {
        // Pressed shows the colour at 1/1.3 of its brightness.
        color = color.darker(130);
    }
    painter.setPen(color);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.backgroundColor = palette().color(QPalette::Window);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

void LinkButton::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void LinkButton::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace korvane
