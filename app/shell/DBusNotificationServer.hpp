#pragma once

#include "shell/NotificationServer.hpp"

#include <QDBusConnection>
#include <optional>
#include <utility>
#include <vector>

namespace korvane {

// org.freedesktop.Notifications on a D-Bus connection (the session bus in the program). Calls are
// asynchronous, so a slow server never blocks the event loop.
class DBusNotificationServer final : public NotificationServer {
    Q_OBJECT

public:
    static const QString serviceName;

    // Whether a notification service runs on the bus, or can be started by it.
    static bool available(const QDBusConnection& bus);

    explicit DBusNotificationServer(QDBusConnection bus);

    bool available() const override { return available(m_bus); }
    void notify(const Notification& notification, Posted posted) override;

    // Servers that read the body as markup get it with &, < and > escaped, so that remote text
    // is always shown as the text it is.
    static QString bodyFor(const QString& body, bool serverReadsMarkup);

private slots:
    void onActionInvoked(quint32 id, const QString& action);

private:
    // Asked again while no server has answered, since one may start after the program.
    void askCapabilities();
    void send(const Notification& notification, bool bodyMarkup, Posted posted);

    QDBusConnection m_bus;
    // Absent until a server has told its capabilities; notifications wait for the answer.
    std::optional<bool> m_bodyMarkup;
    bool m_asking = false;
    std::vector<std::pair<Notification, Posted>> m_waiting;
};

} // namespace korvane
