#pragma once

#include <QLabel>

namespace korvane {

// Plain text on a faint capsule. The text keeps the primary colour: at the capsule's small size
// the secondary grey would not read 4.5:1 on the fill.
class CapsuleLabel : public QLabel {
    Q_OBJECT
public:
    CapsuleLabel(const QFont& font, int horizontalMargin, int verticalMargin,
                 QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace korvane
