#pragma once

#include <QObject>
#include <QString>
#include <functional>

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
};

// Where notifications go: the desktop's notification server, or a fake in tests.
class NotificationServer : public QObject {
    Q_OBJECT

public:
    using Posted = std::function<void(quint32 id)>;

    // Shows the notification; posted receives the server's id for it (never called when the
    // server refuses or does not answer).
    virtual void notify(const Notification& notification, Posted posted) = 0;

signals:
    // The user clicked notification id (action "default") or one of its actions.
    void actionInvoked(quint32 id, const QString& action);
};

} // namespace korvane
