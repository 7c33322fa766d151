#pragma once

#include <QColor>
#include <QWidget>

namespace korvane {

// A filled circle, 9 by 9 points, such as a severity or source-health dot, drawn topOffset points
// below the widget's top so it lines up with the first line of text beside it.
class ColorDot : public QWidget {
    Q_OBJECT
public:
    ColorDot(QColor color, int topOffset, QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(QColor color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    int m_topOffset;
};

} // namespace korvane
