#pragma once

#include <QWidget>

class QLabel;
class QSpinBox;

namespace korvane {

// A number of minutes between bounds in whole steps, inside a sentence ("Scan every [15] min"):
// a spin box that takes typing as well as the arrows. A typed value goes to the nearest step.
class Stepper : public QWidget {
    Q_OBJECT
public:
    Stepper(const QString& prefix, const QString& suffix, long long minimum, long long maximum,
            long long step, QWidget* parent = nullptr);

    long long value() const { return m_value; }
    // Shows the value without emitting stepped.
    void setValue(long long value);
    // The sentence as read: prefix, value, suffix.
    QString text() const;
    QSpinBox* spinBox() const { return m_spin; }

signals:
    // The user chose a new value.
    void stepped(long long value);

private:
    void chosen(int value);

    QString m_prefix;
    QString m_suffix;
    long long m_minimum;
    long long m_step;
    long long m_value;
    QSpinBox* m_spin;
};

} // namespace korvane
