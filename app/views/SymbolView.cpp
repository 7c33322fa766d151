/*
 * Shows one Symbols shape at a fixed square size. It uses the given QColor if one was passed,
 * otherwise a palette role read at every paint.
 */
#include "views/SymbolView.hpp"

#include <QPainter>

namespace korvane {

SymbolView::SymbolView(Symbols::Symbol symbol, int size, QColor color, QWidget* parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_color(color) {
    setFixedSize(size, size);
}

SymbolView::SymbolView(Symbols::Symbol symbol, int size, QPalette::ColorRole role, QWidget* parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_role(role) {
    setFixedSize(size, size);
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The window colour fills any cut-outs.
    Symbols::paint(painter, m_symbol, rect(), m_color.value_or(palette().color(m_role)),
                   palette().color(QPalette::Window));
}

} // namespace korvane
