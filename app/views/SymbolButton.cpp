/*
 * Paints a Symbols shape filling the button in the colour of a palette role. The colour is darker
 * while pressed and faded when disabled, and the style's focus frame is drawn on top when the
 * button has focus.
 */
#include "views/SymbolButton.hpp"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace korvane {

SymbolButton::SymbolButton(Symbols::Symbol symbol, int size, QPalette::ColorRole role,
                           QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_size(size)
    , m_role(role) {
    setCursor(Qt::PointingHandCursor);
    // Focus comes from Tab only, not from a click.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SymbolButton::sizeHint() const {
    return {m_size, m_size};
}

void SymbolButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor color = palette().color(m_role);
    if (isDown()) {
        // darker(130) divides the colour's brightness by 1.3.
        color = color.darker(130);
    }
    if (!isEnabled()) {
        // A disabled button keeps 40% of the colour's opacity.
        color.setAlphaF(color.alphaF() * 0.4);
    }
    Symbols::paint(painter, m_symbol, rect(), color, palette().color(QPalette::Window));
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.backgroundColor = palette().color(QPalette::Window);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

} // namespace korvane
