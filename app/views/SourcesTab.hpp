#pragma once

#include "model/SourceStatus.hpp"
#include "runtime/Clock.hpp"
#include "runtime/Signal.hpp"
#include "store/SourceHealth.hpp"
#include "views/DeferredRedraw.hpp"

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace korvane {

class AppActions;
class EventStore;

// Every source, shipped or added, each with its switch, whether it ran or not: its result in the
// last scan, else what is remembered of it, and when it last succeeded.
class SourcesTab : public QWidget {
    Q_OBJECT
public:
    SourcesTab(EventStore& store, AppActions& actions, const Clock& clock,
               QWidget* parent = nullptr);

private:
    void redraw();
    struct Row {
        std::string id;
        std::string name;
        const SourceStatus* status;
        const SourceHealthEntry* health;
        bool enabled;
    };
    std::vector<Row> rows() const;
    QWidget* buildRow(const Row& source);
    QString detail(const Row& source) const;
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
