/*
 * Builds the General settings tab, where every control writes through edit and reads back through
 * sync. A user change runs edit, which copies the store's settings, changes one field, writes the
 * whole struct back and reports the edit to the actions object. The store's settings signal runs
 * sync, which puts the stored values back into every control, checkboxes under a signal blocker so
 * that showing a value does not count as a new edit. The constructor runs sync only after every
 * control exists, because sync touches them all. The "Also watch" checkboxes are kept in m_watch
 * by region code so sync can reach each one.
 */
#include "views/GeneralTab.hpp"

#include "model/Region.hpp"
#include "store/EventStore.hpp"
#include "views/AppActions.hpp"
#include "views/CountryPicker.hpp"
#include "views/QuietHoursSection.hpp"
#include "views/RoundedPanel.hpp"
#include "views/SegmentedControl.hpp"
#include "views/Stepper.hpp"
#include "views/ViewStyle.hpp"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

namespace korvane {

namespace {

// Gives the checkbox an object name, so it can be found by name whatever its translated text is.
QCheckBox* toggle(const QString& text, const QString& name, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    return box;
}

// The minutes the settings allow, which `korvane settings` checks too.
Stepper* stepper(const QString& prefix, MinuteRange range, QWidget* parent) {
    // The range's minimum, maximum and step become the stepper's limits and step, with " min"
    // after the value.
    return new Stepper(prefix, QStringLiteral(" min"), range.minimum, range.maximum, range.step,
                       parent);
}

// Without the blocker, setting the box would emit toggled and run edit, writing the settings again
// from inside sync; for the login box it would also register the login item again.
void setChecked(QCheckBox* box, bool checked) {
    const QSignalBlocker blocker(box);
    box->setChecked(checked);
}

} // namespace

GeneralTab::GeneralTab(EventStore& store, AppActions& actions, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_actions(actions) {
    auto* form = new QFormLayout(this);

    m_country = new CountryPicker(this);
    m_country->setObjectName(QStringLiteral("homeCountry"));
    // Each pick writes only homeCountry; sync then hides that country in the "Also watch" list.
    connect(m_country, &CountryPicker::codeChosen, this,
            [this](const std::string& code) { edit([&](Settings& s) { s.homeCountry = code; }); });
    form->addRow(tr("Home country"), m_country);

    form->addRow(buildAlsoWatch());

    m_startAtLogin = toggle(tr("Start at login"), QStringLiteral("startAtLogin"), this);
    // Goes through setStartAtLogin and not straight to edit, so the login item is registered
    // before the setting is stored.
    connect(m_startAtLogin, &QCheckBox::toggled, this, &GeneralTab::setStartAtLogin);
    form->addRow(m_startAtLogin);
    // Hidden until registering the login item returns an error.
    m_loginErrorLabel = ViewStyle::plainLabel(QString(), ViewStyle::caption(), this);
    m_loginErrorLabel->setObjectName(QStringLiteral("loginError"));
    m_loginErrorLabel->setWordWrap(true);
    ViewStyle::setTextColor(m_loginErrorLabel, ViewStyle::red());
    m_loginErrorLabel->hide();
    form->addRow(m_loginErrorLabel);

    m_reminder = stepper(tr("Critical reminder every "), SettingFields::reminderMinutes, this);
    m_reminder->setObjectName(QStringLiteral("reminderStepper"));
    connect(m_reminder, &Stepper::stepped, this, [this](long long minutes) {
        edit([&](Settings& s) { s.criticalReminderMinutes = minutes; });
    });
    form->addRow(m_reminder);

    m_scan = stepper(tr("Scan every "), SettingFields::scanMinutes, this);
    m_scan->setObjectName(QStringLiteral("scanStepper"));
    connect(m_scan, &Stepper::stepped, this, [this](long long minutes) {
        edit([&](Settings& s) { s.scanIntervalMinutes = minutes; });
    });
    form->addRow(m_scan);

    m_appearance = new SegmentedControl({tr("System"), tr("Light"), tr("Dark")}, this);
    m_appearance->setObjectName(QStringLiteral("appearance"));
    connect(m_appearance, &SegmentedControl::activated, this, [this](int index) {
        // The index is used directly in AppearanceInfo::allCases, so the three labels must be
        // listed in the same order as those cases.
        edit([&](Settings& s) { s.appearance = AppearanceInfo::allCases[size_t(index)]; });
    });
    form->addRow(tr("Appearance"), m_appearance);

    m_symbolic = toggle(tr("Monochrome tray icon, for panels that expect one"),
                        QStringLiteral("symbolicIcon"), this);
    connect(m_symbolic, &QCheckBox::toggled, this,
            [this](bool on) { edit([&](Settings& s) { s.symbolicIcon = on; }); });
    form->addRow(m_symbolic);

    m_sound =
        toggle(tr("Play a ding for Critical alerts"), QStringLiteral("soundOnCritical"), this);
    connect(m_sound, &QCheckBox::toggled, this,
            [this](bool on) { edit([&](Settings& s) { s.soundOnCritical = on; }); });
    form->addRow(m_sound);

    m_notifyHigh = toggle(tr("Notify on High"), QStringLiteral("notifyHigh"), this);
    connect(m_notifyHigh, &QCheckBox::toggled, this,
            [this](bool on) { edit([&](Settings& s) { s.notifyHigh = on; }); });
    form->addRow(m_notifyHigh);
    form->addRow(new QuietHoursSection(store, actions, this));

    // Held in m_settingsChanged; sync also runs after this tab's own edits, when the store reports
    // them.
    m_settingsChanged = m_store.propertyChanged().settings.connect([this] { sync(); });
    sync();
}

// A panel 120 px high holds a scroll area, so every region fits in a fixed space however many
// there are.
QWidget* GeneralTab::buildAlsoWatch() {
    auto* block = new QWidget(this);
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(tr("Also watch"), block));

    auto* frame = new RoundedPanel(RoundedPanel::Style::outline, 6, block);
    frame->setFixedHeight(120);
    // Fixed also in its policy, or the list inside would make the form hand it spare height.
    frame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    auto* scroll = new QScrollArea(frame);
    scroll->setObjectName(QStringLiteral("alsoWatch"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made without a parent; setWidget later gives it to the scroll area, which then owns it.
    auto* list = new QWidget();
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(6, 6, 6, 6);
    listLayout->setSpacing(2);
    // One checkbox per region, in the order sortedCodes gives; each lambda keeps its own copy of
    // the code.
    for (const std::string& code : Region::sortedCodes()) {
        QCheckBox* box = toggle(ViewStyle::text(Region::name(code)),
                                QStringLiteral("watch_") + ViewStyle::text(code), list);
        connect(box, &QCheckBox::toggled, this, [this, code](bool on) {
            edit([&](Settings& s) {
                // Erasing first keeps the code in the list at most once. With alsoWatch
                // {"DE","FR"}, checking FR gives {"DE"} and then {"DE","FR"}; unchecking FR leaves
                // {"DE"}.
                std::erase(s.alsoWatch, code);
                if (on) {
                    s.alsoWatch.push_back(code);
                }
            });
        });
        listLayout->addWidget(box);
        m_watch.emplace(code, box);
    }
    listLayout->addStretch();
    scroll->setWidget(list);
    frameLayout->addWidget(scroll);
    layout->addWidget(frame);
    return block;
}

// The copy lets the change see every other field's current value, and the whole struct is written
// back in one call.
void GeneralTab::edit(const std::function<void(Settings&)>& change) {
    Settings settings = m_store.settings();
    change(settings);
    m_store.setSettings(std::move(settings));
    m_actions.settingsEdited();
}

// The result is an optional error text: when it has a value the red label shows it, and when it is
// empty the label is cleared and hidden.
void GeneralTab::setStartAtLogin(bool on) {
    m_loginError = m_actions.setLaunchAtLogin(on);
    m_loginErrorLabel->setText(m_loginError.value_or(QString()));
    m_loginErrorLabel->setVisible(m_loginError.has_value());
    // The requested value is kept even when registering failed.
    edit([&](Settings& s) { s.startAtLogin = on; });
}

// Only reads the store's settings and sets the controls.
void GeneralTab::sync() {
    const Settings& settings = m_store.settings();
    m_country->setCode(settings.homeCountry);
    for (const auto& [code, box] : m_watch) {
        // The home country is only hidden: a code watched before stays in the list.
        box->setVisible(code != settings.homeCountry);
        setChecked(box, std::find(settings.alsoWatch.begin(), settings.alsoWatch.end(), code) !=
                            settings.alsoWatch.end());
    }
    setChecked(m_startAtLogin, settings.startAtLogin);
    m_reminder->setValue(settings.criticalReminderMinutes);
    m_scan->setValue(settings.scanIntervalMinutes);
    const auto& appearances = AppearanceInfo::allCases;
    // The reverse of the mapping used in the constructor: the setting's position in allCases
    // selects that segment.
    m_appearance->setCurrent(
        int(std::find(appearances.begin(), appearances.end(), settings.appearance) -
            appearances.begin()));
    setChecked(m_symbolic, settings.symbolicIcon);
    setChecked(m_sound, settings.soundOnCritical);
    setChecked(m_notifyHigh, settings.notifyHigh);
}

} // namespace korvane
