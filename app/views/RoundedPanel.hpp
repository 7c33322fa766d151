#pragma once

#include <QColor>
#include <QWidget>
#include <optional>

namespace korvane {

// A container drawn as a rounded rectangle: filled with a fixed colour, with the faint fill of
// the palette, or outlined.
class RoundedPanel : public QWidget {
    Q_OBJECT
public:
    enum class Style { faintFill, outline };

    RoundedPanel(Style style, double radius, QWidget* parent = nullptr);
    // Fills with a fixed colour.
    RoundedPanel(QColor fill, double radius, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Style m_style;
    double m_radius;
    std::optional<QColor> m_fill;
};

} // namespace korvane
