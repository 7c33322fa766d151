#pragma once

#include <QColor>
#include <QWidget>

namespace korvane {

// A filled circle, 9 by 9 points, such as a severity or source-health dot.
class ColorDot : public QWidget {
    Q_OBJECT
public:
    explicit ColorDot(QColor color, QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(QColor color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
};

} // namespace korvane
