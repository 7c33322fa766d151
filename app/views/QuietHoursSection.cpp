/*
 * Shows the quiet-hours settings as a checkbox, two 24-hour time fields and a sound checkbox, and
 * writes each change the user makes back into the store's settings. Every control's signal goes
 * through edit, which copies the current settings, changes one field and stores the copy only when
 * it differs, then tells AppActions. sync pulls the settings back into the controls at
 * construction and on each settings change the store reports, with the controls' signals blocked
 * so that reloading them does not count as an edit. The two time fields and the sound checkbox are
 * usable only while quiet hours are on.
 */
#include "views/QuietHoursSection.hpp"

#include "model/QuietHours.hpp"
#include "store/EventStore.hpp"
#include "views/AppActions.hpp"
#include "views/ViewStyle.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace korvane {

namespace {

// Text that TimeOfDay::minutes cannot read becomes 00:00. For example, 1290 minutes gives
// QTime(1290 / 60, 1290 % 60), which is 21:30.
QTime timeOf(const std::string& text) {
    const int minutes = TimeOfDay::minutes(text).value_or(0);
    return QTime(minutes / 60, minutes % 60);
}

// This is the inverse of timeOf, and seconds are dropped: 21:30 becomes 21 * 60 + 30 = 1290
// minutes before TimeOfDay::text formats it.
std::string textOf(const QTime& time) {
    return TimeOfDay::text(time.hour() * 60 + time.minute());
}

QTimeEdit* timeField(const QString& name, const QString& accessibleName, QWidget* parent) {
    auto* field = new QTimeEdit(parent);
    field->setObjectName(name);
    field->setAccessibleName(accessibleName);
    // "HH" with no AM/PM part makes Qt show a 24-hour clock whatever the locale.
    field->setDisplayFormat(QStringLiteral("HH:mm"));
    return field;
}

} // namespace

QuietHoursSection::QuietHoursSection(EventStore& store, AppActions& actions, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_actions(actions) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* line = new QHBoxLayout();
    m_enabled = new QCheckBox(QStringLiteral("Quiet hours from"), this);
    m_enabled->setObjectName(QStringLiteral("quietHours"));
    line->addWidget(m_enabled);
    m_start =
        timeField(QStringLiteral("quietHoursStart"), QStringLiteral("Quiet hours start"), this);
    line->addWidget(m_start);
    line->addWidget(new QLabel(QStringLiteral("to"), this));
    m_end = timeField(QStringLiteral("quietHoursEnd"), QStringLiteral("Quiet hours end"), this);
    line->addWidget(m_end);
    line->addStretch();
    layout->addLayout(line);
    QLabel* note = ViewStyle::plainLabel(
        QStringLiteral("Only Critical alerts notify then; the rest are summed up when they end."),
        ViewStyle::caption(), this);
    note->setWordWrap(true);
    ViewStyle::makeSecondary(note);
    layout->addWidget(note);
    m_sound = new QCheckBox(QStringLiteral("Critical alerts may ding during quiet hours"), this);
    m_sound->setObjectName(QStringLiteral("soundInQuietHours"));
    layout->addWidget(m_sound);

    // Each lambda changes exactly one field of a fresh copy, so an edit made in one control never
    // overwrites what the others stored.
    connect(m_enabled, &QCheckBox::toggled, this,
            [this](bool on) { edit([&](Settings& s) { s.quietHours = on; }); });
    connect(m_start, &QTimeEdit::timeChanged, this, [this](const QTime& time) {
        edit([&](Settings& s) { s.quietHoursStart = textOf(time); });
    });
    connect(m_end, &QTimeEdit::timeChanged, this, [this](const QTime& time) {
        edit([&](Settings& s) { s.quietHoursEnd = textOf(time); });
    });
    connect(m_sound, &QCheckBox::toggled, this,
            [this](bool on) { edit([&](Settings& s) { s.soundInQuietHours = on; }); });

    // The connection covers later changes, including those that edit itself causes. The direct
    // sync below fills the controls the first time.
    m_settingsChanged = m_store.propertyChanged().settings.connect([this] { sync(); });
    sync();
}

// The comparison with the stored settings means a change that leaves everything equal neither
// writes the store nor calls settingsEdited.
void QuietHoursSection::edit(const std::function<void(Settings&)>& change) {
    Settings settings = m_store.settings();
    change(settings);
    if (settings == m_store.settings()) {
        return;
    }
    m_store.setSettings(std::move(settings));
    m_actions.settingsEdited();
}

void QuietHoursSection::sync() {
    const Settings& settings = m_store.settings();
    // Without these blockers, setChecked and setTime would emit toggled and timeChanged, and those
    // would call edit again while the controls are being reloaded. The blockers lift when sync
    // returns.
    const QSignalBlocker blockEnabled(m_enabled);
    const QSignalBlocker blockStart(m_start);
    const QSignalBlocker blockEnd(m_end);
    const QSignalBlocker blockSound(m_sound);
    m_enabled->setChecked(settings.quietHours);
    m_start->setTime(timeOf(settings.quietHoursStart));
    m_end->setTime(timeOf(settings.quietHoursEnd));
    // While quiet hours are off, the times and the sound option stay visible but cannot be edited.
    m_start->setEnabled(settings.quietHours);
    m_end->setEnabled(settings.quietHours);
    m_sound->setChecked(settings.soundInQuietHours);
    m_sound->setEnabled(settings.quietHours);
}

} // namespace korvane
