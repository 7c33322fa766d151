#include "shell/DBusNotificationServer.hpp"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QVariantMap>

namespace korvane {

const QString DBusNotificationServer::serviceName = QStringLiteral("org.freedesktop.Notifications");

namespace {

const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");
const QString interfaceName = DBusNotificationServer::serviceName;
const QString defaultAction = QStringLiteral("default");
// Urgency levels of the notification protocol: 0 low, 1 normal, 2 critical.
constexpr uchar criticalUrgency = 2;

QDBusMessage methodCall(const QString& method) {
    return QDBusMessage::createMethodCall(DBusNotificationServer::serviceName, objectPath,
                                          interfaceName, method);
}

} // namespace

bool DBusNotificationServer::available(const QDBusConnection& bus) {
    const QDBusConnectionInterface* daemon = bus.isConnected() ? bus.interface() : nullptr;
    if (!daemon) {
        return false;
    }
    if (daemon->isServiceRegistered(serviceName)) {
        return true;
    }
    const QDBusReply<QStringList> activatable = daemon->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(serviceName);
}

DBusNotificationServer::DBusNotificationServer(QDBusConnection bus)
    : m_bus(std::move(bus)) {
    m_bus.connect(serviceName, objectPath, interfaceName, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(quint32, QString)));
    askCapabilities();
}

void DBusNotificationServer::askCapabilities() {
    if (m_asking) {
        return;
    }
    m_asking = true;
    auto* watcher = new QDBusPendingCallWatcher(
        m_bus.asyncCall(methodCall(QStringLiteral("GetCapabilities"))), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                m_asking = false;
                const QDBusPendingReply<QStringList> reply = *call;
                if (reply.isValid()) {
                    m_bodyMarkup = reply.value().contains(QStringLiteral("body-markup"));
                }
                // Without an answer, escaping is the form that is never read as markup.
                for (auto& [notification, posted] : std::exchange(m_waiting, {})) {
                    send(notification, m_bodyMarkup.value_or(true), std::move(posted));
                }
            });
}

QString DBusNotificationServer::bodyFor(const QString& body, bool serverReadsMarkup) {
    if (!serverReadsMarkup) {
        return body;
    }
    QString escaped;
    escaped.reserve(body.size());
    for (const QChar c : body) {
        if (c == u'&') {
            escaped += QStringLiteral("&amp;");
        } else if (c == u'<') {
            escaped += QStringLiteral("&lt;");
        } else if (c == u'>') {
            escaped += QStringLiteral("&gt;");
        } else {
            escaped += c;
        }
    }
    return escaped;
}

void DBusNotificationServer::notify(const Notification& notification, Posted posted) {
    if (!m_bodyMarkup) {
        m_waiting.emplace_back(notification, std::move(posted));
        askCapabilities();
        return;
    }
    send(notification, *m_bodyMarkup, std::move(posted));
}

void DBusNotificationServer::send(const Notification& notification, bool bodyMarkup,
                                  Posted posted) {
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("korvanedock"));
    if (notification.timeSensitive) {
        hints.insert(QStringLiteral("urgency"), QVariant::fromValue(criticalUrgency));
    }
    if (notification.suppressSound) {
        hints.insert(QStringLiteral("suppress-sound"), true);
    }
    QDBusMessage call = methodCall(QStringLiteral("Notify"));
    call << QStringLiteral("KorvaneDock") << notification.replacesID
         << QStringLiteral("korvanedock") << notification.title
         << bodyFor(notification.body, bodyMarkup)
         << (QStringList{defaultAction, QStringLiteral("Open")} + notification.actions) << hints
         << qint32(-1);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [posted = std::move(posted)](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                const QDBusPendingReply<quint32> reply = *call;
                if (posted) {
                    posted(reply.isValid() ? std::optional(reply.value()) : std::nullopt);
                }
            });
}

void DBusNotificationServer::onActionInvoked(quint32 id, const QString& action) {
    emit actionInvoked(id, action);
}

} // namespace korvane
