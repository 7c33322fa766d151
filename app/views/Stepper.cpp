#include "views/Stepper.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <algorithm>

namespace korvane {

Stepper::Stepper(const QString& prefix, const QString& suffix, long long minimum, long long maximum,
                 long long step, QWidget* parent)
    : QWidget(parent)
    , m_prefix(prefix)
    , m_suffix(suffix)
    , m_minimum(minimum)
    , m_maximum(maximum)
    , m_step(step)
    , m_value(minimum) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::PlainText);
    layout->addWidget(m_label);
    layout->addStretch();
    m_down = new QToolButton(this);
    m_down->setObjectName(QStringLiteral("decrement"));
    m_down->setText(QStringLiteral("−"));
    m_up = new QToolButton(this);
    m_up->setObjectName(QStringLiteral("increment"));
    m_up->setText(QStringLiteral("+"));
    layout->addWidget(m_down);
    layout->addWidget(m_up);
    connect(m_down, &QToolButton::clicked, this, [this] { stepBy(-m_step); });
    connect(m_up, &QToolButton::clicked, this, [this] { stepBy(m_step); });
    refresh();
}

void Stepper::setValue(long long value) {
    m_value = value;
    refresh();
}

QString Stepper::text() const {
    return m_label->text();
}

void Stepper::stepBy(long long delta) {
    const long long next = std::clamp(m_value + delta, m_minimum, m_maximum);
    if (next == m_value) {
        return;
    }
    m_value = next;
    refresh();
    emit stepped(m_value);
}

void Stepper::refresh() {
    m_label->setText(m_prefix + QString::number(m_value) + m_suffix);
    m_down->setEnabled(m_value > m_minimum);
    m_up->setEnabled(m_value < m_maximum);
}

} // namespace korvane
