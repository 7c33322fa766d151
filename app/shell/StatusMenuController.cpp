/*
 * Builds and serves the tray icon's context menu. install creates the menu once, fills it, and
 * hooks aboutToShow so that populate rebuilds every item from the store's current state just
 * before each display. Each item's triggered signal calls one of the public actions, which forward
 * to the store or the app model. Settings changes go through updateSettings, and the next opening
 * of the menu shows them.
 */
#include "shell/StatusMenuController.hpp"

#include "present/AlertText.hpp"
#include "shell/AppModel.hpp"

#include <QSystemTrayIcon>

#include <algorithm>

namespace korvane {

StatusMenuController::StatusMenuController(AppModel& model, Executor& executor)
    : m_model(model)
    , m_executor(executor) {}

StatusMenuController::~StatusMenuController() = default;

void StatusMenuController::install(QSystemTrayIcon& tray) {
    // The menu is owned here and given to the tray only as a pointer; a second install keeps the
    // first menu.
    if (m_menu) {
        return;
    }
    m_menu = std::make_unique<QMenu>();
    connect(m_menu.get(), &QMenu::aboutToShow, this, [this] { populate(*m_menu); });
    // Filled once now as well, so the menu has items even before the first aboutToShow.
    populate(*m_menu);
    tray.setContextMenu(m_menu.get());
}

void StatusMenuController::populate(QMenu& menu) {
    menu.clear();
    // The previous opening's submenu is a child of the menu, which clear() leaves behind.
    for (QMenu* old : menu.findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly)) {
        // deleteLater defers the deletion to the event loop, so no submenu is destroyed in the
        // middle of the aboutToShow handler.
        old->deleteLater();
    }

    const EventStore& store = m_model.store();
    const Settings& settings = store.settings();
    // Wires an item to a member function by pointer, so all the lambdas below connect their
    // actions the same way.
    const auto addItem = [this](QMenu& target, const QString& title,
                                void (StatusMenuController::*action)()) {
        QAction* item = target.addAction(title);
        connect(item, &QAction::triggered, this, action);
        return item;
    };
    const auto addSwitch = [&](const QString& title, bool on,
                               void (StatusMenuController::*action)()) {
        QAction* item = addItem(menu, title, action);
        item->setCheckable(true);
        item->setChecked(on);
    };

    // The title comes from AlertText for the pinned count. With none pinned, the item is shown
    // disabled rather than left out.
    const std::size_t pinned = store.pinnedCriticals().size();
    const QString dismissTitle = QString::fromStdString(AlertText::dismissCriticalItem(pinned));
    if (pinned > 0) {
        addItem(menu, dismissTitle, &StatusMenuController::dismissCritical);
    } else {
        menu.addAction(dismissTitle)->setEnabled(false);
    }
    // Clear all is enabled only when at least one event is not yet dismissed.
    const bool anyOpen = std::ranges::any_of(
        store.events(), [](const CyberEvent& event) { return !event.dismissed; });
    if (anyOpen) {
        addItem(menu, tr("Clear all alerts"), &StatusMenuController::clearAll);
    } else {
        menu.addAction(tr("Clear all alerts"))->setEnabled(false);
    }
    addItem(menu, tr("Refresh now"), &StatusMenuController::refresh);
    menu.addSeparator();
    addSwitch(tr("Ding on Critical"), settings.soundOnCritical, &StatusMenuController::toggleSound);
    addSwitch(tr("Notify on High"), settings.notifyHigh, &StatusMenuController::toggleHigh);
    addSwitch(tr("Start at login"), settings.startAtLogin, &StatusMenuController::toggleLogin);

    QMenu* appearance = menu.addMenu(tr("Appearance"));
    const auto addChoice = [&](const QString& title, Settings::Appearance value,
                               void (StatusMenuController::*action)()) {
        QAction* item = addItem(*appearance, title, action);
        item->setCheckable(true);
        // Only the choice that matches the stored appearance gets its check mark.
        item->setChecked(settings.appearance == value);
    };
    addChoice(tr("System"), Settings::Appearance::system, &StatusMenuController::setSystem);
    addChoice(tr("Light"), Settings::Appearance::light, &StatusMenuController::setLight);
    addChoice(tr("Dark"), Settings::Appearance::dark, &StatusMenuController::setDark);

    menu.addSeparator();
    addItem(menu, tr("Settings…"), &StatusMenuController::openSettings);
    addItem(menu, tr("Quit KorvaneDock"), &StatusMenuController::quit);
}

void StatusMenuController::dismissCritical() {
    m_model.store().dismissAllCritical();
}

void StatusMenuController::clearAll() {
    m_model.store().clearAll();
}

void StatusMenuController::refresh() {
    // The refresh is posted rather than run at once, so it starts after the menu's triggered
    // handling has returned.
    m_executor.post([&store = m_model.store()] { store.refresh(); });
}

void StatusMenuController::toggleSound() {
    m_model.store().updateSettings([](Settings& s) { s.soundOnCritical = !s.soundOnCritical; });
}

void StatusMenuController::toggleHigh() {
    m_model.store().updateSettings([](Settings& s) { s.notifyHigh = !s.notifyHigh; });
}

void StatusMenuController::toggleLogin() {
    // The new value is read before anything changes. The login item is set first, and the setting
    // is then stored whatever that call returned.
    const bool enabled = !m_model.store().settings().startAtLogin;
    // The settings window shows login-item errors; the menu has nowhere to.
    (void)m_model.setLaunchAtLogin(enabled);
    m_model.store().updateSettings([enabled](Settings& s) { s.startAtLogin = enabled; });
}

void StatusMenuController::setAppearance(Settings::Appearance appearance) {
    m_model.store().updateSettings([appearance](Settings& s) { s.appearance = appearance; });
    // The choice is stored first, and the model then applies it.
    m_model.applyAppearance();
}

void StatusMenuController::setSystem() {
    setAppearance(Settings::Appearance::system);
}

void StatusMenuController::setLight() {
    setAppearance(Settings::Appearance::light);
}

void StatusMenuController::setDark() {
    setAppearance(Settings::Appearance::dark);
}

void StatusMenuController::openSettings() {
    m_model.showSettings();
}

void StatusMenuController::quit() {
    m_model.requestQuit();
}

} // namespace korvane
