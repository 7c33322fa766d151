#pragma once

#include "model/SourceStatus.hpp"
#include "runtime/Clock.hpp"
#include "runtime/Signal.hpp"
#include "views/DeferredRedraw.hpp"

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace korvane {

class AppActions;
class EventStore;

// The health of every source of the last scan, each with a switch that turns the source off.
class SourcesTab : public QWidget {
    Q_OBJECT
public:
    SourcesTab(EventStore& store, AppActions& actions, const Clock& clock,
               QWidget* parent = nullptr);

private:
    void redraw();
    QWidget* buildRow(const SourceStatus& status, bool enabled);
    void setSourceEnabled(const std::string& id, bool enabled);

    EventStore& m_store;
    AppActions& m_actions;
    const Clock& m_clock;

    QLabel* m_noScan = nullptr;
    QWidget* m_rows = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;

    DeferredRedraw m_redraw;
    Connection m_storeChanged;
};

} // namespace korvane
