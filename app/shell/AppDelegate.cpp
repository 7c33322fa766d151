#include "shell/AppDelegate.hpp"

#include "shell/AppModel.hpp"
#include "shell/DBusNotificationServer.hpp"
#include "shell/IconModel.hpp"
#include "shell/ViewFactory.hpp"
#include "shell/WindowManager.hpp"

namespace korvane {

AppDelegate::AppDelegate(AppModel& model, Executor& executor, QDBusConnection bus)
    : m_model(model)
    , m_executor(executor)
    , m_bus(std::move(bus))
    , m_popover(
          [&model] { return ViewFactory::createPopover(model.store(), model, model.clock()); })
    , m_statusItem(model.icon(), m_popover, executor)
    , m_statusMenu(model, executor) {}

// The notifier holds the store's callbacks and goes before the model does.
AppDelegate::~AppDelegate() = default;

void AppDelegate::start() {
    m_statusItem.show();
    m_executor.post([this] { launch(); });
}

void AppDelegate::launch() {
    EventStore& store = m_model.store();
    // Set up whether or not a notification service runs yet: it is looked up when one is due.
    m_sounds = std::make_unique<CanberraSoundPlayer>();
    m_notificationServer = std::make_unique<DBusNotificationServer>(m_bus);
    QSystemTrayIcon& tray = m_statusItem.trayIcon();
    m_notifier = std::make_unique<Notifier>(
        *m_notificationServer, *m_sounds, m_executor,
        Notifier::Hooks{
            [this](const QUrl& url) { m_model.openURL(url.toString()); }, [this] { openPopover(); },
            [&tray] { return tray.isVisible() && QSystemTrayIcon::supportsMessages(); },
            [this](const Notification& notification) { m_statusItem.showMessage(notification); }});
    m_notifier->setUp(store);
    QObject::connect(&tray, &QSystemTrayIcon::messageClicked, m_notifier.get(),
                     [this] { openPopover(); });
    m_model.applyAppearance();
    m_model.icon().bind(store);
    m_statusMenu.install(m_statusItem.trayIcon());
    QObject::connect(tray.contextMenu(), &QMenu::aboutToShow, &tray,
                     [this] { m_statusItem.hideMessage(); });
    // A first run fetches nothing before the user presses "Start", which starts the scans.
    if (store.settings().onboarded) {
        store.start();
    } else {
        m_model.windows().showOnboarding();
    }
}

void AppDelegate::openPopover() {
    m_statusItem.openPopover();
}

void AppDelegate::openPopoverAsWindow() {
    m_popover.openAsWindow();
}

} // namespace korvane
