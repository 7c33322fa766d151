#pragma once

#include "shell/CanberraSoundPlayer.hpp"
#include "shell/NotificationServer.hpp"
#include "shell/Notifier.hpp"
#include "shell/Popover.hpp"
#include "shell/StatusItem.hpp"
#include "shell/StatusMenuController.hpp"

#include <QDBusConnection>
#include <memory>

namespace korvane {

class AppModel;

// The tray program around the model: the status item with its popover and menu, the notifier,
// and the launch sequence that brings them up in order.
class AppDelegate {
public:
    AppDelegate(AppModel& model, Executor& executor, QDBusConnection bus);
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // Shows the tray icon, queues the launch sequence on the main thread and returns.
    void start();
    void openPopover();
    void openPopoverAsWindow();

    // Absent until the launch sequence has run.
    Notifier* notifier() const { return m_notifier.get(); }
    StatusItem& statusItem() { return m_statusItem; }

private:
    void launch();

    AppModel& m_model;
    Executor& m_executor;
    QDBusConnection m_bus;
    Popover m_popover;
    StatusItem m_statusItem;
    StatusMenuController m_statusMenu;
    std::unique_ptr<CanberraSoundPlayer> m_sounds;
    std::unique_ptr<NotificationServer> m_notificationServer;
    std::unique_ptr<Notifier> m_notifier;
};

} // namespace korvane
