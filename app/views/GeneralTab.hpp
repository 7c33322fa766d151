#pragma once

#include "model/Settings.hpp"
#include "runtime/Signal.hpp"

#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <string>

class QCheckBox;
class QLabel;

namespace korvane {

class AppActions;
class CountryPicker;
class EventStore;
class SegmentedControl;
class Stepper;

// Home and watched countries, login item, intervals, appearance and alert preferences.
class GeneralTab : public QWidget {
    Q_OBJECT
public:
    GeneralTab(EventStore& store, AppActions& actions, QWidget* parent = nullptr);

private:
    QWidget* buildAlsoWatch();
    // Writes the change into the store's live settings and reports the edit.
    void edit(const std::function<void(Settings&)>& change);
    void setStartAtLogin(bool on);
    // Shows the store's settings in the controls.
    void sync();

    EventStore& m_store;
    AppActions& m_actions;
    std::optional<QString> m_loginError;

    CountryPicker* m_country = nullptr;
    std::map<std::string, QCheckBox*> m_watch;
    QCheckBox* m_startAtLogin = nullptr;
    QLabel* m_loginErrorLabel = nullptr;
    Stepper* m_reminder = nullptr;
    Stepper* m_scan = nullptr;
    SegmentedControl* m_appearance = nullptr;
    QCheckBox* m_symbolic = nullptr;
    QCheckBox* m_sound = nullptr;
    QCheckBox* m_notifyHigh = nullptr;

    Connection m_settingsChanged;
};

} // namespace korvane
