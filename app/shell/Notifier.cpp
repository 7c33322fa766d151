/*
 * Turns the store's notification decisions into desktop notifications, sounds and balloon
 * messages. setUp installs four store callbacks, and each one only posts the real work onto the
 * executor, guarded by a QPointer so that a destroyed notifier does nothing. The work goes through
 * show(), which uses the notification server when one runs and otherwise the tray balloon hooks.
 * When the server answers, the ids it returned are recorded: per incident, for the reminder and
 * for the burst summary, so the next notification of the same kind replaces the last one.
 * m_linkByID lets onActionInvoked tell clicks on its own notifications from others.
 */
#include "shell/Notifier.hpp"

#include "present/AlertText.hpp"
#include "present/SnoozeText.hpp"
#include "store/EventStore.hpp"
#include "views/WebLink.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <algorithm>

namespace korvane {

namespace {

QString fromStd(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Marks snooze action keys; the rest of the key is the word SnoozeText::parse reads back.
constexpr QLatin1String snoozePrefix("snooze-");

// "snooze-1h" with "Snooze 1 hour", and so on, for the short choices.
QStringList snoozeActions() {
    QStringList actions;
    for (const auto& choice : SnoozeText::choices()) {
        // Only choices no longer than longestCriticalSnooze become buttons.
        if (choice.duration <= NotifyRules::longestCriticalSnooze) {
            actions
                << QString(snoozePrefix) + fromStd(choice.word)
                << QCoreApplication::translate("Notifier", "Snooze %1").arg(fromStd(choice.label));
        }
    }
    return actions;
}

} // namespace

Notifier::Notifier(NotificationServer& server, SoundPlayer& sounds, Executor& executor, Hooks hooks)
    : m_server(server)
    , m_sounds(sounds)
    , m_executor(executor)
    , m_hooks(std::move(hooks)) {
    // Actions arrive for every notification on the server; onActionInvoked filters them by id.
    connect(&m_server, &NotificationServer::actionInvoked, this, &Notifier::onActionInvoked);
}

// Empty callbacks keep the store from calling into a destroyed notifier.
Notifier::~Notifier() {
    if (m_store) {
        m_store->setOnNotify({});
        m_store->setOnNotifySummary({});
        m_store->setOnCriticalReminder({});
        m_store->setOnQuietHoursSummary({});
    }
}

void Notifier::setUp(EventStore& store) {
    m_store = &store;
    // The answer tells the store only whether something can show now; the posting runs later on
    // the executor with a copy of the event.
    store.setOnNotify([this](const CyberEvent& event, bool critical) {
        if (!canShow()) {
            return false;
        }
        m_executor.post([self = QPointer<Notifier>(this), event, critical] {
            if (self) {
                self->post(event, critical);
            }
        });
        return true;
    });
    store.setOnNotifySummary([this](const std::vector<CyberEvent>& events) {
        if (!canShow()) {
            return false;
        }
        m_executor.post([self = QPointer<Notifier>(this), events] {
            if (self) {
                self->postSummary(events);
            }
        });
        return true;
    });
    store.setOnCriticalReminder([this](const std::vector<CyberEvent>& due) {
        // Only the count is captured, not the incidents.
        m_executor.post([self = QPointer<Notifier>(this), count = static_cast<int>(due.size())] {
            if (self) {
                self->remind(count);
            }
        });
    });
    // Unlike the notify callbacks, these two check nothing and return nothing.
    store.setOnQuietHoursSummary([this](const NotifyRules::HeldBack& held) {
        m_executor.post([self = QPointer<Notifier>(this), held] {
            if (self) {
                self->summarise(held);
            }
        });
    });
}

bool Notifier::canShow() const {
    // The balloon hook is optional; without it only the server counts.
    return m_server.available() || (m_hooks.canShowMessage && m_hooks.canShowMessage());
}

std::optional<quint32> Notifier::notificationID(const std::string& incident) const {
    const auto found = m_idByIncident.find(incident);
    if (found == m_idByIncident.end()) {
        return std::nullopt;
    }
    return found->second;
}

void Notifier::post(const CyberEvent& event, bool critical) {
    Notification notification;
    notification.title = fromStd(AlertText::notificationTitle(event, critical));
    notification.body = fromStd(AlertText::notificationBody(event));
    notification.timeSensitive = critical;
    notification.actions = snoozeActions();
    if (critical) {
        soundCritical(notification);
    }
    // The last id known for this incident, or 0 for its first notification.
    const auto last = m_idByIncident.find(event.id);
    notification.replacesID = last == m_idByIncident.end() ? 0 : last->second;
    show(notification, Kind::incident, event.id, fromStd(event.url));
}

void Notifier::postSummary(const std::vector<CyberEvent>& events) {
    // One Critical event in the burst makes the whole summary time-sensitive and sounded.
    const bool critical = std::any_of(events.begin(), events.end(), [](const CyberEvent& event) {
        return event.severity() == Severity::critical;
    });
    Notification notification;
    notification.title = fromStd(AlertText::summaryTitle(events));
    notification.body = fromStd(AlertText::summaryBody(events));
    notification.timeSensitive = critical;
    if (critical) {
        soundCritical(notification);
    }
    notification.replacesID = m_summaryID.value_or(0);
    show(notification, Kind::summary, {}, QString());
}

// The reminder plays the alert itself when wanted, so the server is always told to stay quiet.
void Notifier::remind(int count) {
    if (criticalSoundWanted()) {
        playAlert();
    }
    Notification notification;
    notification.title = fromStd(AlertText::reminderTitle);
    notification.body = fromStd(AlertText::reminderBody(std::size_t(count)));
    notification.timeSensitive = true;
    notification.suppressSound = true;
    notification.replacesID = m_reminderID.value_or(0);
    show(notification, Kind::reminder, {}, QString());
}

// The id is still recorded in m_linkByID with an empty link, so a click on it can open the
// popover.
void Notifier::summarise(const NotifyRules::HeldBack& held) {
    Notification notification;
    notification.title = fromStd(AlertText::reminderTitle);
    notification.body = fromStd(AlertText::awaySummary(held));
    // A click opens the popover, where what was held back is waiting.
    show(notification, Kind::away, {}, QString());
}

void Notifier::soundCritical(Notification& notification) {
    // Without a store there is no suppression and no sound of our own.
    if (!m_store) {
        return;
    }
    // The server stays quiet while this program plays the sound, and in quiet hours.
    notification.suppressSound =
        m_store->settings().soundOnCritical || !m_store->criticalSoundAllowed();
    if (criticalSoundWanted()) {
        playAlert();
    }
}

bool Notifier::criticalSoundWanted() const {
    return m_store && m_store->settings().soundOnCritical && m_store->criticalSoundAllowed();
}

void Notifier::playAlert() {
    // The bell plays only when the first sound reports that it did not play.
    if (!m_sounds.play("message-new-instant")) {
        m_sounds.play("bell");
    }
}

void Notifier::show(const Notification& notification, Kind kind, const std::string& incident,
                    const QString& link) {
    // Availability is checked at each show, since a server may start or stop during the session.
    if (!m_server.available()) {
        showMessage(notification);
        return;
    }
    // The notification is copied into the callback so the balloon can still show it if the server
    // answers with no id.
    m_server.notify(notification, [self = QPointer<Notifier>(this), notification, kind, incident,
                                   link](std::optional<quint32> answer) {
        if (!self) {
            return;
        }
        if (!answer) {
            self->showMessage(notification);
            return;
        }
        const quint32 id = *answer;
        const quint32 replaced = notification.replacesID;
        // When the server gave a new id instead of reusing the replaced one, the old entry is
        // dropped so clicks on it no longer match.
        if (replaced != 0 && replaced != id) {
            self->m_linkByID.erase(replaced);
        }
        self->m_linkByID[id] = link;
        switch (kind) {
        case Kind::incident:
            self->m_idByIncident[incident] = id;
            break;
        case Kind::reminder:
            self->m_reminderID = id;
            break;
        case Kind::summary:
            self->m_summaryID = id;
            break;
        case Kind::away:
            break;
        }
    });
}

void Notifier::showMessage(const Notification& notification) {
    // With either hook missing or the balloon unable to show, the notification is dropped.
    if (m_hooks.canShowMessage && m_hooks.canShowMessage() && m_hooks.showMessage) {
        m_hooks.showMessage(notification);
    }
}

void Notifier::onActionInvoked(quint32 id, const QString& action) {
    // Clicks on notifications this notifier never recorded are ignored.
    const auto ours = m_linkByID.find(id);
    if (ours == m_linkByID.end()) {
        return;
    }
    if (action.startsWith(snoozePrefix)) {
        // "snooze-1h" leaves "1h" for SnoozeText::parse.
        snoozeFromNotification(id, action.sliced(snoozePrefix.size()));
        return;
    }
    if (action != u"default") {
        return;
    }
    // The URL hook runs only when WebLink::parse yields a URL.
    if (const auto url = WebLink::parse(ours->second); url && m_hooks.openURL) {
        m_hooks.openURL(*url);
    }
    // Any default click on one of our notifications opens the popover, whether or not it had a
    // link.
    if (m_hooks.openPopover) {
        m_hooks.openPopover();
    }
}

void Notifier::snoozeFromNotification(quint32 id, const QString& word) {
    const auto duration = SnoozeText::parse(word.toStdString());
    // Reverse lookup over the incident map: reminder and summary ids match no entry, so their
    // snooze clicks do nothing.
    const auto incident = std::find_if(m_idByIncident.begin(), m_idByIncident.end(),
                                       [id](const auto& entry) { return entry.second == id; });
    if (duration && m_store && incident != m_idByIncident.end()) {
        m_store->snooze(incident->first, *duration);
    }
}

} // namespace korvane
