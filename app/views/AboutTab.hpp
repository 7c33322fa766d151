#pragma once

#include <QWidget>

namespace korvane {

// What the program is, in three lines.
class AboutTab : public QWidget {
    Q_OBJECT
public:
    explicit AboutTab(QWidget* parent = nullptr);
};

} // namespace korvane
