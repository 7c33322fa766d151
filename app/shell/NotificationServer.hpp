#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace korvane {

// One desktop notification as the notifier wants it shown. The texts are plain text.
struct Notification {
    QString title;
    QString body;
    // The id of the notification this one replaces; 0 for a new one.
    quint32 replacesID = 0;
    // Shown even in do-not-disturb modes (urgency critical).
    bool timeSensitive = false;
    // The program plays its own sound, so the server should stay quiet.
    bool suppressSound = false;
    // Buttons besides the click on the notification: action key and label, in pairs.
    QStringList actions;
};

// Where notifications go: the desktop's notification server, or a fake in tests.
class NotificationServer : public QObject {
    Q_OBJECT

public:
    // The server's id for the notification, or none when it refused or did not answer.
    using Posted = std::function<void(std::optional<quint32> id)>;

    // Whether a server runs now (one may start or stop at any time during a session).
    virtual bool available() const = 0;
    // Shows the notification; posted receives the server's answer.
    virtual void notify(const Notification& notification, Posted posted) = 0;

signals:
    // The user clicked notification id (action "default") or one of its actions.
    void actionInvoked(quint32 id, const QString& action);
};

} // namespace korvane
