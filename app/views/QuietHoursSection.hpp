#pragma once

#include "model/Settings.hpp"
#include "runtime/Signal.hpp"

#include <QWidget>
#include <functional>

class QCheckBox;
class QTimeEdit;

namespace korvane {

class AppActions;
class EventStore;

// Quiet hours in the General tab: on or off, from and to, and whether a Critical alert may sound
// during them.
class QuietHoursSection : public QWidget {
    Q_OBJECT
public:
    QuietHoursSection(EventStore& store, AppActions& actions, QWidget* parent = nullptr);

private:
    void sync();
    void edit(const std::function<void(Settings&)>& change);

    EventStore& m_store;
    AppActions& m_actions;
    QCheckBox* m_enabled = nullptr;
    QTimeEdit* m_start = nullptr;
    QTimeEdit* m_end = nullptr;
    QCheckBox* m_sound = nullptr;
    Connection m_settingsChanged;
};

} // namespace korvane
