#include "views/ClickableArea.hpp"

namespace korvane {

ClickableArea::ClickableArea(QWidget* parent)
    : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void ClickableArea::paintEvent(QPaintEvent*) {}

} // namespace korvane
