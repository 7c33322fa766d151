/*
 * Builds a fixed-size settings window around a QTabWidget and adds six tabs, each built once and
 * given the store, actions, forwarder or clock that it uses. The order of the addTab calls sets
 * each tab's index, and SettingsWindow::sourcesTab, which is 1, relies on Sources being the second
 * tab. Escape closes the top-level window instead of passing the key on.
 */
#include "views/SettingsWindow.hpp"

#include "views/AboutTab.hpp"
#include "views/FeedsTab.hpp"
#include "views/ForwardingTab.hpp"
#include "views/GeneralTab.hpp"
#include "views/SourcesTab.hpp"
#include "views/ThemeIcon.hpp"
#include "views/WatchlistTab.hpp"

#include <QKeyEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace korvane {

SettingsWindow::SettingsWindow(EventStore& store, Forwarder& forwarder, AppActions& actions,
                               const Clock& clock, QWidget* parent)
    : QWidget(parent)
    , m_tabs(new QTabWidget(this)) {
    setObjectName(QStringLiteral("settingsWindow"));
    setWindowTitle(tr("KorvaneDock Settings"));
    // The window cannot be resized, because its size is fixed to the content constants from the
    // header.
    setFixedSize(contentWidth, contentHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    m_tabs->setObjectName(QStringLiteral("settingsTabs"));
    // The tab pages are created without a parent because addTab reparents them into the tab
    // widget, which then owns them.
    m_tabs->addTab(new GeneralTab(store, actions),
                   ThemeIcon::get(QStringLiteral("preferences-system"), QStringLiteral("general")),
                   tr("General"));
    // This tab must stay second, because SettingsWindow::sourcesTab refers to index 1.
    m_tabs->addTab(new SourcesTab(store, actions, clock),
                   ThemeIcon::get(QStringLiteral("network-wireless"), QStringLiteral("sources")),
                   tr("Sources"));
    m_tabs->addTab(new FeedsTab(store, actions, clock),
                   ThemeIcon::get(QStringLiteral("folder-new"), QStringLiteral("feeds")),
                   tr("Extra feeds"));
    m_tabs->addTab(new WatchlistTab(store, actions),
                   ThemeIcon::get(QStringLiteral("bookmark-new"), QStringLiteral("watchlist")),
                   tr("Watchlist"));
    m_tabs->addTab(new ForwardingTab(forwarder, clock),
                   ThemeIcon::get(QStringLiteral("mail-forward"), QStringLiteral("forwarding")),
                   tr("Forwarding"));
    m_tabs->addTab(new AboutTab(),
                   ThemeIcon::get(QStringLiteral("help-about"), QStringLiteral("about")),
                   tr("About"));
    layout->addWidget(m_tabs);
}

void SettingsWindow::keyPressEvent(QKeyEvent* event) {
    // QKeySequence::Cancel matches Escape on the common platforms. window() closes the top-level
    // window even when this widget is embedded in another one.
    if (event->matches(QKeySequence::Cancel)) {
        window()->close();
        return;
    }
    // Every other key goes to QWidget's default handling.
    QWidget::keyPressEvent(event);
}

} // namespace korvane
