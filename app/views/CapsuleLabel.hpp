#pragma once

#include <QLabel>

namespace korvane {

// Plain text on a faint capsule, in the secondary colour.
class CapsuleLabel : public QLabel {
    Q_OBJECT
public:
    CapsuleLabel(const QFont& font, int horizontalMargin, int verticalMargin,
                 QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace korvane
