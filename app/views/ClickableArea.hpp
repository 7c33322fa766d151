#pragma once

#include <QAbstractButton>

namespace korvane {

// A borderless button whose whole rectangle takes a click; its content is its child widgets.
// Child buttons keep their own clicks.
class ClickableArea : public QAbstractButton {
    Q_OBJECT
public:
    explicit ClickableArea(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace korvane
