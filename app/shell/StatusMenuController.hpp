#pragma once

#include "model/Settings.hpp"
#include "runtime/Executor.hpp"

#include <QMenu>
#include <QObject>
#include <memory>

class QSystemTrayIcon;

namespace korvane {

class AppModel;

// The tray icon's context menu, built afresh each time it opens so that its titles, check marks
// and enabled items show the state of that moment.
class StatusMenuController : public QObject {
    Q_OBJECT

public:
    StatusMenuController(AppModel& model, Executor& executor);
    ~StatusMenuController() override;

    // Gives the tray its menu; a second call does nothing.
    void install(QSystemTrayIcon& tray);
    // Replaces the menu's items with the current ones.
    void populate(QMenu& menu);

    void dismissCritical();
    void clearAll();
    void refresh();
    void toggleSound();
    void toggleHigh();
    void toggleLogin();
    void setSystem();
    void setLight();
    void setDark();
    void openSettings();
    void quit();

private:
    void setAppearance(Settings::Appearance appearance);

    AppModel& m_model;
    Executor& m_executor;
    std::unique_ptr<QMenu> m_menu;
};

} // namespace korvane
