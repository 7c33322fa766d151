#include "views/SettingsWindow.hpp"

#include "views/AboutTab.hpp"
#include "views/FeedsTab.hpp"
#include "views/ForwardingTab.hpp"
#include "views/GeneralTab.hpp"
#include "views/SourcesTab.hpp"
#include "views/WatchlistTab.hpp"

#include <QKeyEvent>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace korvane {

SettingsWindow::SettingsWindow(EventStore& store, Forwarder& forwarder, AppActions& actions,
                               const Clock& clock, QWidget* parent)
    : QWidget(parent)
    , m_tabs(new QTabWidget(this)) {
    setObjectName(QStringLiteral("settingsWindow"));
    setWindowTitle(QStringLiteral("KorvaneDock Settings"));
    setFixedSize(contentWidth, contentHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    m_tabs->setObjectName(QStringLiteral("settingsTabs"));
    QStyle* style = this->style();
    m_tabs->addTab(new GeneralTab(store, actions), style->standardIcon(QStyle::SP_ComputerIcon),
                   QStringLiteral("General"));
    m_tabs->addTab(new SourcesTab(store, actions, clock),
                   style->standardIcon(QStyle::SP_DriveNetIcon), QStringLiteral("Sources"));
    m_tabs->addTab(new FeedsTab(store, actions, clock),
                   style->standardIcon(QStyle::SP_FileDialogNewFolder),
                   QStringLiteral("Extra feeds"));
    m_tabs->addTab(new WatchlistTab(store, actions),
                   style->standardIcon(QStyle::SP_FileDialogInfoView), QStringLiteral("Watchlist"));
    m_tabs->addTab(new ForwardingTab(forwarder, clock),
                   style->standardIcon(QStyle::SP_ArrowForward), QStringLiteral("Forwarding"));
    m_tabs->addTab(new AboutTab(), style->standardIcon(QStyle::SP_MessageBoxInformation),
                   QStringLiteral("About"));
    layout->addWidget(m_tabs);
}

void SettingsWindow::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Cancel)) {
        window()->close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace korvane
