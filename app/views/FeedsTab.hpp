#pragma once

#include "runtime/Signal.hpp"
#include "views/DeferredRedraw.hpp"

#include <QWidget>
#include <optional>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace korvane {

class AppActions;
class EventStore;

// The user's own RSS and Atom feeds: add an address, remove one.
class FeedsTab : public QWidget {
    Q_OBJECT
public:
    FeedsTab(EventStore& store, AppActions& actions, QWidget* parent = nullptr);

private:
    void add();
    void remove(const std::string& address);
    void redraw();

    EventStore& m_store;
    AppActions& m_actions;

    QLineEdit* m_newURL = nullptr;
    QPushButton* m_add = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QWidget* m_list = nullptr;

    DeferredRedraw m_redraw;
    Connection m_settingsChanged;
};

} // namespace korvane
