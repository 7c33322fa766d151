#pragma once

#include "runtime/Clock.hpp"

#include <QWidget>

class QTabWidget;

namespace korvane {

class AppActions;
class EventStore;
class Forwarder;

// The settings window: General, Sources, Extra feeds, Watchlist, Forwarding and About. Built once;
// its tabs keep their state (the selected tab, a typed feed address, a login error) while it
// exists.
class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int contentWidth = 560;
    static constexpr int contentHeight = 480;
    static constexpr int sourcesTab = 1;

    SettingsWindow(EventStore& store, Forwarder& forwarder, AppActions& actions, const Clock& clock,
                   QWidget* parent = nullptr);

    QTabWidget* tabs() const { return m_tabs; }

protected:
    // Escape closes the window, as it does a dialog.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QTabWidget* m_tabs;
};

} // namespace korvane
