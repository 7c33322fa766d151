#pragma once

#include <QAbstractButton>

namespace korvane {

// A borderless button whose whole rectangle takes a click; its content is its child widgets.
// Child buttons keep their own clicks. From the keyboard it is reached with Tab, Enter or Space
// clicks it, and the arrow and Delete keys are handed to whoever lists the rows.
class ClickableArea : public QAbstractButton {
    Q_OBJECT
public:
    explicit ClickableArea(QWidget* parent = nullptr);

signals:
    // Up (-1) or Down (+1) was pressed while this had the focus.
    void stepRequested(int delta);
    void deleteRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace korvane
