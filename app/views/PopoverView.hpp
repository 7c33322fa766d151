#pragma once

#include "model/CyberEvent.hpp"
#include "runtime/Clock.hpp"
#include "runtime/Executor.hpp"
#include "runtime/Signal.hpp"
#include "views/DeferredRedraw.hpp"

#include <QWidget>
#include <optional>
#include <string>
#include <vector>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace korvane {

class AppActions;
class CapsuleLabel;
class EventRow;
class EventStore;
class HistoryRow;
class LinkButton;
class RoundedPanel;
class SegmentedControl;
class Spinner;
class SymbolButton;
class SymbolView;

// What opens under the tray icon: the live incidents with the pinned Critical ones on top, the
// searchable history, and the last-check time with Refresh, Settings and Quit. It redraws
// whenever the store changes; its tab, search text and open row last as long as it does.
class PopoverView : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 380;
    static constexpr int fullHeight = 440;
    static constexpr int emptyHeight = 170;
    // Rows shown before a "show all" row; it shows the rest.
    static constexpr size_t maxFeedRows = 40;
    static constexpr size_t maxHistoryRows = 100;
    static constexpr std::chrono::seconds undoTime{10};

    PopoverView(EventStore& store, AppActions& actions, const Clock& clock,
                QWidget* parent = nullptr);

    // 0 = Feed, 1 = History.
    int tab() const { return m_tab; }
    void setTab(int tab);
    const QString& query() const { return m_query; }
    void setQuery(const QString& query);
    // The id of the one open incident row.
    const std::optional<std::string>& expanded() const { return m_expanded; }
    // The history incidents that hold every word of the query, in the store's order.
    // Pointers into the store's history, valid until it changes.
    std::vector<const CyberEvent*> filteredHistory() const;
    // The feed shows only watched incidents besides the pinned Critical ones.
    bool watchedOnly() const { return m_watchedOnly; }
    void setWatchedOnly(bool on);

protected:
    // Escape closes the popover; Ctrl+F goes to the history search.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* buildHeader();
    // What was wrong with settings.json at start, until the user dismisses it.
    QWidget* buildSettingsNotice();
    QWidget* buildFileProblems();
    QWidget* buildTabBar();
    QWidget* buildScrollArea();
    QWidget* buildFeedPage();
    QWidget* buildCriticalSection();
    QWidget* buildEmptyState();
    QWidget* buildHistoryPage();
    QWidget* buildUndoBar();
    QWidget* buildFooter();

    void redraw();
    void drawSettingsNotice();
    void drawFeed();
    void drawHistory();
    void drawSnoozed();
    void drawFooter();
    void drawFileProblems();
    void drawEmptyState(bool empty);
    void drawSourceHealth();
    // After "Clear all" or "Dismiss all": what was dismissed, for the undo bar.
    void offerUndo(std::vector<std::string> ids, const QString& what);
    void undo();
    void endUndo();
    void restore(const std::string& id);
    void syncRows(QVBoxLayout* layout, std::vector<EventRow*>& rows,
                  const std::vector<const CyberEvent*>& events, bool pinned);
    void toggleRow(const QString& id);
    void exportHistory();

    void focusSearch();
    // The focusable lines of the rows on the current tab, top to bottom.
    std::vector<QWidget*> rowLines() const;
    void stepFocus(QWidget* from, int delta);
    // Delete on a feed row: the focus moves on to a neighbour before the row goes.
    void dismissFromKeyboard(const QString& id);
    // The history row that has the keyboard focus, by position; absent when none has it.
    std::optional<size_t> focusedHistoryRow() const;
    // After the history rows were rebuilt: the focus back on the row of that incident, else on
    // the row now at that position (or the last), else on the search field.
    void refocusHistory(const std::string& id, size_t position);
    // Rows come and go after the fixed controls were made; Tab still walks top to bottom.
    void orderTabChain();

    EventStore& m_store;
    AppActions& m_actions;
    const Clock& m_clock;

    int m_tab = 0;
    QString m_query;
    std::optional<std::string> m_expanded;
    bool m_watchedOnly = false;

    CapsuleLabel* m_country = nullptr;
    QWidget* m_settingsNoticeFrame = nullptr;
    LinkButton* m_dismissNotice = nullptr;
    QLabel* m_settingsNoticeText = nullptr;
    QLabel* m_fileProblems = nullptr;
    SegmentedControl* m_tabs = nullptr;
    QPushButton* m_clearAll = nullptr;
    QPushButton* m_watchedFilter = nullptr;
    RoundedPanel* m_search = nullptr;
    QLineEdit* m_queryField = nullptr;
    SymbolButton* m_clearQuery = nullptr;
    QPushButton* m_export = nullptr;
    QScrollArea* m_scroll = nullptr;

    QWidget* m_feedPage = nullptr;
    RoundedPanel* m_critical = nullptr;
    QPushButton* m_dismissAll = nullptr;
    QVBoxLayout* m_pinnedLayout = nullptr;
    QWidget* m_emptyState = nullptr;
    SymbolView* m_emptySymbol = nullptr;
    QLabel* m_emptyTitle = nullptr;
    QLabel* m_emptyDetail = nullptr;
    LinkButton* m_showAllFeed = nullptr;
    bool m_feedShowAll = false;
    // How many incidents the last "Clear all" dismissed, until something new arrives.
    std::optional<size_t> m_cleared;
    QWidget* m_othersBox = nullptr;
    QVBoxLayout* m_othersLayout = nullptr;
    std::vector<EventRow*> m_pinnedRows;
    std::vector<EventRow*> m_otherRows;

    QWidget* m_historyPage = nullptr;
    QLabel* m_historyEmpty = nullptr;
    QLabel* m_exportResult = nullptr;
    QVBoxLayout* m_historyLayout = nullptr;
    QWidget* m_snoozedBox = nullptr;
    QVBoxLayout* m_snoozedLayout = nullptr;
    std::vector<HistoryRow*> m_historyRows;
    // The incident of each history row, in the same order.
    std::vector<std::string> m_historyIDs;
    LinkButton* m_showAllHistory = nullptr;
    bool m_historyShowAll = false;

    QWidget* m_undoBar = nullptr;
    QLabel* m_undoText = nullptr;
    std::vector<std::string> m_undoIDs;
    TaskHandle m_undoTimer;

    Spinner* m_spinner = nullptr;
    QLabel* m_status = nullptr;
    LinkButton* m_refresh = nullptr;
    LinkButton* m_settings = nullptr;
    LinkButton* m_quit = nullptr;
    LinkButton* m_sourceHealth = nullptr;

    DeferredRedraw m_redraw;
    Connection m_storeChanged;
};

} // namespace korvane
