#pragma once

#include <QStringList>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;

namespace korvane {

// A row of joined, mutually exclusive buttons; at most one is selected.
class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedControl(const QStringList& labels, QWidget* parent = nullptr);

    // The selected index, or -1 when none is.
    int current() const;
    // Selects without emitting activated; -1 selects none.
    void setCurrent(int index);
    QAbstractButton* button(int index) const;

signals:
    // The user chose the segment at index.
    void activated(int index);

private:
    QButtonGroup* m_group;
};

} // namespace korvane
