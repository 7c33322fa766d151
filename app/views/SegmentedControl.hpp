#pragma once

#include <QStringList>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;

namespace korvane {

// A row of joined, mutually exclusive buttons; at most one is selected, drawn in the
// appearance's highlight so that it stands out in light and dark alike.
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

protected:
    void changeEvent(QEvent* event) override;

private:
    // Highlights the selected segment in the current palette.
    void markSelected();

    QButtonGroup* m_group;
};

} // namespace korvane
