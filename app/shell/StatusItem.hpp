#pragma once

#include "runtime/Executor.hpp"
#include "shell/NotificationServer.hpp"
#include "shell/Popover.hpp"

#include <QObject>
#include <QSystemTrayIcon>

namespace korvane {

class IconModel;

// The tray icon: shows the icon model's image, and a left click toggles the popover. Where no
// tray appears, the popover opens as a window so the program stays usable.
class StatusItem : public QObject {
    Q_OBJECT

public:
    // How long to wait for a tray host (one may start with the session) before falling back.
    static constexpr std::chrono::milliseconds trayWait{2000};

    StatusItem(const IconModel& icon, Popover& popover, Executor& executor);

    QSystemTrayIcon& trayIcon() { return m_tray; }
    // Shows the icon, and the popover as a window when no tray shows up in time.
    void show();
    // Opens the popover under the icon, or as a window without a tray.
    void openPopover();
    // A notification as the icon's balloon, where no notification service runs.
    void showMessage(const Notification& notification);
    // Takes a balloon down: a menu opened while one shows would not get the keys.
    void hideMessage();

private:
    void update();
    void waitForTray(int attemptsLeft);

    const IconModel& m_icon;
    Popover& m_popover;
    Executor& m_executor;
    QSystemTrayIcon m_tray;
    bool m_trayAvailable = false;
    bool m_messageShown = false;
};

} // namespace korvane
