#pragma once

#include "model/CyberEvent.hpp"
#include "runtime/Executor.hpp"
#include "shell/NotificationServer.hpp"
#include "shell/SoundPlayer.hpp"
#include "store/NotifyRules.hpp"

#include <QObject>
#include <QUrl>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

class EventStore;

// Shows the store's notification decisions: one notification per announced incident, a reminder
// while Critical incidents stay undismissed, and the alert sound. The notification server is
// looked up each time one is due; without one, or when it refuses, the tray icon's message
// balloon shows it. A click on one of its notifications opens the incident's article and the
// popover.
class Notifier : public QObject {
    Q_OBJECT

public:
    struct Hooks {
        // Receives only http and https links.
        std::function<void(const QUrl&)> openURL;
        std::function<void()> openPopover;
        // The tray's message balloon: whether it can show one now, and showing one.
        std::function<bool()> canShowMessage;
        std::function<void(const Notification&)> showMessage;
    };

    Notifier(NotificationServer& server, SoundPlayer& sounds, Executor& executor, Hooks hooks);
    ~Notifier() override;

    // Takes the store's notify and reminder callbacks. The store must outlive the notifier.
    void setUp(EventStore& store);

    // Whether a notification can be shown now, by the server or the balloon.
    bool canShow() const;
    void post(const CyberEvent& event, bool critical);
    // One notification for a burst (worst first); its click opens the popover.
    void postSummary(const std::vector<CyberEvent>& events);
    void remind(int count);
    // "While you were away: 3 High, 5 Medium", once quiet hours end.
    void summarise(const NotifyRules::HeldBack& held);

    // The server's id of the last notification shown for an incident, or of the last reminder;
    // known once the server has answered.
    std::optional<quint32> notificationID(const std::string& incident) const;
    std::optional<quint32> reminderID() const { return m_reminderID; }
    std::optional<quint32> summaryID() const { return m_summaryID; }

private:
    // The theme's instant-message sound, else its bell; nothing when neither plays.
    void playAlert();
    // A Critical alert's own sound, unless the user switched it off or quiet hours keep it still.
    bool criticalSoundWanted() const;
    void soundCritical(Notification& notification);
    // The server's id is kept for an incident, the reminder and a burst's summary, which the next
    // one replaces; not for the summary after quiet hours.
    enum class Kind { incident, reminder, summary, away };
    void show(const Notification& notification, Kind kind, const std::string& incident,
              const QString& link);
    void showMessage(const Notification& notification);
    void onActionInvoked(quint32 id, const QString& action);
    // A notification's "Snooze 1 hour" or "Snooze 8 hours" for its incident.
    void snoozeFromNotification(quint32 id, const QString& word);

    NotificationServer& m_server;
    SoundPlayer& m_sounds;
    Executor& m_executor;
    Hooks m_hooks;
    EventStore* m_store = nullptr;
    // The last notification shown for each incident, which the next one for it replaces.
    std::map<std::string, quint32> m_idByIncident;
    std::optional<quint32> m_reminderID;
    std::optional<quint32> m_summaryID;
    // Every notification of ours still known, with the link its click opens (empty for none).
    std::map<quint32, QString> m_linkByID;
};

} // namespace korvane
