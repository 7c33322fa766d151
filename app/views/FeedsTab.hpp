/*
 * Declares the Feeds tab, which edits the store's extra feed list through copies of Settings and
 * rebuilds its list through a DeferredRedraw fed by the store's settings-change notice.
 */
#pragma once

#include "runtime/Clock.hpp"
#include "runtime/Signal.hpp"
#include "views/DeferredRedraw.hpp"

#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace korvane {

class AppActions;
class EventStore;

// The user's own RSS and Atom feeds: add an address, remove one, import or export OPML.
class FeedsTab : public QWidget {
    Q_OBJECT
public:
    FeedsTab(EventStore& store, AppActions& actions, const Clock& clock, QWidget* parent = nullptr);

private:
    void add();
    void remove(const std::string& address);
    QWidget* buildFileButtons();
    void importFile();
    void exportFile();
    void redraw();

    EventStore& m_store;
    AppActions& m_actions;
    const Clock& m_clock;

    QLineEdit* m_newURL = nullptr;
    QPushButton* m_add = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QWidget* m_list = nullptr;
    QLabel* m_fileResult = nullptr;

    // Declared after the widget pointers; the constructor initializes the members in this
    // declaration order.
    DeferredRedraw m_redraw;
    Connection m_settingsChanged;
};

} // namespace korvane
