#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

namespace korvane {

// A number between bounds that only moves in steps, shown inside a sentence
// ("Scan every 15 min") with − and + buttons.
class Stepper : public QWidget {
    Q_OBJECT
public:
    Stepper(const QString& prefix, const QString& suffix, long long minimum, long long maximum,
            long long step, QWidget* parent = nullptr);

    long long value() const { return m_value; }
    // Shows the value without emitting stepped.
    void setValue(long long value);
    QString text() const;

signals:
    // The user stepped to a new value.
    void stepped(long long value);

private:
    void stepBy(long long delta);
    void refresh();

    QString m_prefix;
    QString m_suffix;
    long long m_minimum;
    long long m_maximum;
    long long m_step;
    long long m_value;
    QLabel* m_label;
    QToolButton* m_down;
    QToolButton* m_up;
};

} // namespace korvane
