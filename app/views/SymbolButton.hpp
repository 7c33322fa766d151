#pragma once

#include "views/Symbols.hpp"

#include <QAbstractButton>
#include <QPalette>

namespace korvane {

// A borderless button that is only a drawn symbol in a palette colour.
class SymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    SymbolButton(Symbols::Symbol symbol, int size, QPalette::ColorRole role,
                 QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Symbols::Symbol m_symbol;
    int m_size;
    QPalette::ColorRole m_role;
};

} // namespace korvane
