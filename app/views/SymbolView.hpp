#pragma once

#include "views/Symbols.hpp"

#include <QPalette>
#include <QWidget>
#include <optional>

namespace korvane {

// A drawn symbol of a fixed size, in a fixed colour or a palette role that follows the appearance.
class SymbolView : public QWidget {
    Q_OBJECT
public:
    SymbolView(Symbols::Symbol symbol, int size, QColor color, QWidget* parent = nullptr);
    SymbolView(Symbols::Symbol symbol, int size, QPalette::ColorRole role,
               QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Symbols::Symbol m_symbol;
    std::optional<QColor> m_color;
    QPalette::ColorRole m_role = QPalette::WindowText;
};

} // namespace korvane
