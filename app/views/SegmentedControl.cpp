/*
 * Builds one checkable push button per label, registers each in a QButtonGroup under its label
 * index, and lays them out edge to edge. Because the group is exclusive, at most one button stays
 * checked. Only user clicks are passed on as activated, while every toggle, including those made
 * by setCurrent, repaints through markSelected. markSelected gives the checked button the
 * palette's highlight, deepened against the highlighted text, and it runs again whenever the
 * palette changes.
 */
#include "views/SegmentedControl.hpp"

#include "views/ViewStyle.hpp"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>

namespace korvane {

SegmentedControl::SegmentedControl(const QStringList& labels, QWidget* parent)
    : QWidget(parent)
    , m_group(new QButtonGroup(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The group id equals the label's position, so current, setCurrent and button all take label
    // indexes.
    for (int i = 0; i < labels.size(); ++i) {
        auto* segment = new QPushButton(labels[i], this);
        segment->setCheckable(true);
        // Without this, a segment could become the default button when it has focus and react to
        // Enter.
        segment->setAutoDefault(false);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_group->addButton(segment, i);
        layout->addWidget(segment);
    }
    // QButtonGroup emits idClicked only for user clicks, not for setChecked, which is why
    // setCurrent does not emit activated.
    connect(m_group, &QButtonGroup::idClicked, this, &SegmentedControl::activated);
    connect(m_group, &QButtonGroup::idToggled, this, [this] { markSelected(); });
    markSelected();
}

void SegmentedControl::changeEvent(QEvent* event) {
    // markSelected builds each segment's palette from this widget's palette, so it has to run
    // again after a theme or palette change.
    if (event->type() == QEvent::PaletteChange) {
        markSelected();
    }
    QWidget::changeEvent(event);
}

void SegmentedControl::markSelected() {
    const QPalette base = palette();
    const QColor text = base.color(QPalette::HighlightedText);
    // Deep enough that the highlighted text reads on it, also where the style lightens it.
    const QColor fill = ViewStyle::readable(base.color(QPalette::Highlight), text, 7.0);
    for (QAbstractButton* segment : m_group->buttons()) {
        // Unchecked segments get the plain palette back, which removes the highlight left from an
        // earlier selection.
        QPalette colours = base;
        if (segment->isChecked()) {
            colours.setColor(QPalette::Button, fill);
            colours.setColor(QPalette::ButtonText, text);
        }
        segment->setPalette(colours);
    }
}

int SegmentedControl::current() const {
    return m_group->checkedId();
}

void SegmentedControl::setCurrent(int index) {
    if (index == current()) {
        return;
    }
    // An exclusive group cannot be emptied, so lift the rule while changing.
    m_group->setExclusive(false);
    // With -1 or any index that has no button, every segment ends up unchecked.
    for (QAbstractButton* segment : m_group->buttons()) {
        segment->setChecked(m_group->id(segment) == index);
    }
    m_group->setExclusive(true);
}

QAbstractButton* SegmentedControl::button(int index) const {
    return m_group->button(index);
}

} // namespace korvane
