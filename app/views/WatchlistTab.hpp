#pragma once

#include "runtime/Signal.hpp"
#include "views/DeferredRedraw.hpp"

#include <QWidget>
#include <string>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace korvane {

class AppActions;
class EventStore;

// The user's watch terms: add one, remove one, and how many current incidents name each.
class WatchlistTab : public QWidget {
    Q_OBJECT
public:
    WatchlistTab(EventStore& store, AppActions& actions, QWidget* parent = nullptr);

private:
    void add();
    void remove(const std::string& term);
    void redraw();

    EventStore& m_store;
    AppActions& m_actions;

    QLineEdit* m_newTerm = nullptr;
    QPushButton* m_add = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listLayout = nullptr;

    DeferredRedraw m_redraw;
    Connection m_settingsChanged;
    Connection m_eventsChanged;
};

} // namespace korvane
