/*
 * Keeps a QSystemTrayIcon in step with the icon model: each imageChanged signal refreshes its
 * image and tooltip, and a left click toggles the popover at the icon's geometry. show polls for a
 * tray host every 200 ms through the executor for up to trayWait, and opens the popover as a
 * window if none appears. The balloon state is tracked so that hideMessage sends its clearing
 * message only after a real one.
 */
#include "shell/StatusItem.hpp"

#include "shell/IconModel.hpp"
#include "shell/IconRenderer.hpp"

#include <QPixmap>
#include <QPointer>

namespace korvane {

namespace {

constexpr std::chrono::milliseconds trayPoll{200};

} // namespace

StatusItem::StatusItem(const IconModel& icon, Popover& popover, Executor& executor)
    : m_icon(icon)
    , m_popover(popover)
    , m_executor(executor) {
    connect(&m_icon, &IconModel::imageChanged, this, &StatusItem::update);
    connect(&m_tray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger) {
                    m_popover.toggle(m_tray.geometry());
                }
            });
    update();
}

void StatusItem::update() {
    m_tray.setIcon(m_icon.trayIcon());
    m_tray.setToolTip(IconRenderer::tooltip(m_icon.state()));
}

void StatusItem::show() {
    m_tray.show();
    // 2000 / 200 gives 10 further checks after the first one, about two seconds in all.
    waitForTray(static_cast<int>(trayWait / trayPoll));
}

void StatusItem::waitForTray(int attemptsLeft) {
    m_trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
    if (m_trayAvailable) {
        return;
    }
    if (attemptsLeft == 0) {
        m_popover.openAsWindow();
        return;
    }
    // The QPointer makes a pending poll do nothing if the item was destroyed in the meantime.
    m_executor.schedule(trayPoll, [self = QPointer<StatusItem>(this), attemptsLeft] {
        if (self) {
            self->waitForTray(attemptsLeft - 1);
        }
    });
}

void StatusItem::showMessage(const Notification& notification) {
    m_tray.showMessage(notification.title, notification.body,
                       notification.timeSensitive ? QSystemTrayIcon::Critical
                                                  : QSystemTrayIcon::Information);
    m_messageShown = true;
}

void StatusItem::hideMessage() {
    // An empty message takes the balloon down; sent only after a real one, since a tray that
    // hands messages to a notification service would show it.
    if (m_messageShown) {
        m_tray.showMessage(QString(), QString(), QIcon());
        m_messageShown = false;
    }
}

void StatusItem::openPopover() {
    // m_trayAvailable is only true once a check in waitForTray found a tray. Before that, or after
    // the checks gave up, the popover opens as a window.
    if (m_trayAvailable) {
        m_popover.open(m_tray.geometry());
    } else {
        m_popover.openAsWindow();
    }
}

} // namespace korvane
