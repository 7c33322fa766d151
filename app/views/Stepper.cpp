/*
 * Wraps a QSpinBox between a prefix label and a stretch and keeps its own copy of the value.
 * Whatever the user chooses is snapped to the nearest whole step before stepped is emitted.
 * setValue updates the spin box with its signals blocked, so only changes made by the user reach
 * chosen.
 */
#include "views/Stepper.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <cmath>

namespace korvane {

Stepper::Stepper(const QString& prefix, const QString& suffix, long long minimum, long long maximum,
                 long long step, QWidget* parent)
    : QWidget(parent)
    , m_prefix(prefix)
    , m_suffix(suffix)
    , m_minimum(minimum)
    , m_step(step)
    , m_value(minimum) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* before = new QLabel(prefix.trimmed(), this);
    before->setTextFormat(Qt::PlainText);
    layout->addWidget(before);
    m_spin = new QSpinBox(this);
    m_spin->setObjectName(QStringLiteral("minutes"));
    m_spin->setRange(int(minimum), int(maximum));
    m_spin->setSingleStep(int(step));
    m_spin->setSuffix(suffix);
    m_spin->setAccelerated(true);
    // A value counts once typed in full (Enter or leaving the field), not at every digit.
    m_spin->setKeyboardTracking(false);
    m_spin->setAccessibleName(text());
    before->setBuddy(m_spin);
    layout->addWidget(m_spin);
    layout->addStretch();
    connect(m_spin, &QSpinBox::valueChanged, this, &Stepper::chosen);
    // The spin box's signals are blocked in setValue, so construction emits nothing.
    setValue(minimum);
}

void Stepper::setValue(long long value) {
    m_value = value;
    const QSignalBlocker blocker(m_spin);
    m_spin->setValue(int(value));
    m_spin->setAccessibleName(text());
}

QString Stepper::text() const {
    return m_prefix + QString::number(m_value) + m_suffix;
}

void Stepper::chosen(int value) {
    // The settings take whole steps only.
    const long long snapped =
        m_minimum + std::llround(double(value - m_minimum) / double(m_step)) * m_step;
    const long long bounded = std::min<long long>(snapped, m_spin->maximum());
    // Even when the value is unchanged, the snapped value is written back so the box stops showing
    // the unsnapped typing.
    if (bounded == m_value) {
        setValue(bounded);
        return;
    }
    setValue(bounded);
    emit stepped(bounded);
}

} // namespace korvane
