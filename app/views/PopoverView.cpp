/*
 * Builds and keeps current the popup that lists incidents: a header, a settings notice, an
 * events-file warning, a tab bar, one scroll area holding a Feed page and a History page, an undo
 * bar and a footer. The constructor creates every widget once, and redraw() then reads the
 * EventStore and sets texts, visibility and rows. Store changes only request a redraw through
 * m_redraw. Feed rows are reused by incident id across redraws so an open row stays open, while
 * history and snoozed rows are rebuilt each time. Dismissals go through offerUndo, which keeps the
 * affected ids until the scheduled timer or an Undo click ends it, and the Tab chain is rebuilt
 * after every change to the rows.
 */
#include "views/PopoverView.hpp"

#include "model/Region.hpp"
#include "present/FileProblemText.hpp"
#include "present/HistorySearch.hpp"
#include "present/SettingsText.hpp"
#include "present/SnoozeText.hpp"
#include "present/SourceHealthText.hpp"
#include "scoring/Watchlist.hpp"
#include "store/EventStore.hpp"
#include "views/AppActions.hpp"
#include "views/CapsuleLabel.hpp"
#include "views/DateText.hpp"
#include "views/EventRow.hpp"
#include "views/HistoryExport.hpp"
#include "views/HistoryRow.hpp"
#include "views/LinkButton.hpp"
#include "views/RoundedPanel.hpp"
#include "views/SegmentedControl.hpp"
#include "views/Spinner.hpp"
#include "views/SymbolButton.hpp"
#include "views/SymbolView.hpp"
#include "views/ViewStyle.hpp"
#include "views/WebLink.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>
#include <unordered_map>

namespace korvane {

namespace {

// Sunken horizontal rule; the constructor puts one above the scroll area and one above the footer.
QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Caption-sized push button for the toolbar rows; the object name lets the button be looked up by
// name, and auto-default is switched off so that having focus does not make it a default button.
QPushButton* smallButton(const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFont(ViewStyle::caption());
    button->setAutoDefault(false);
    return button;
}

// "1 incident", "149 incidents".
QString incidents(size_t count) {
    // Count 1 takes the singular text; otherwise %L1 formats the number with the locale's digit
    // grouping, so 1234 reads "1,234 incidents" in an English locale.
    return count == 1 ? PopoverView::tr("1 incident") : PopoverView::tr("%L1 incidents").arg(count);
}

// The link under rows cut at their limit: "88 more incidents — show all".
QString moreIncidents(size_t hidden) {
    // Same singular rule as incidents(); callers set this text even when hidden is 0, and only the
    // button's visibility hides it then.
    return hidden == 1 ? PopoverView::tr("1 more incident — show all")
                       : PopoverView::tr("%L1 more incidents — show all").arg(hidden);
}

// Starts hidden with no text; drawFeed and drawHistory set its text and visibility on every draw.
LinkButton* showAllButton(const QString& name, QWidget* parent) {
    auto* button = new LinkButton(QString(), ViewStyle::callout(), QPalette::Link, parent);
    button->setObjectName(name);
    button->hide();
    return button;
}

// Removes a widget at once from view; deleting it waits for the event loop, in case the widget
// is still in the middle of handling a click.
void discard(QWidget* widget) {
    widget->hide();
    widget->deleteLater();
}

} // namespace

// m_redraw is handed a callback to redraw(); the store's change signal goes through it instead of
// calling redraw() directly.
PopoverView::PopoverView(EventStore& store, AppActions& actions, const Clock& clock,
                         QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_actions(actions)
    , m_clock(clock)
    , m_redraw(this, [this] { redraw(); }) {
    setObjectName(QStringLiteral("popover"));
    setAutoFillBackground(true);
    // Zero margins and spacing here: each section sets its own margins, so sections that are
    // hidden leave no gap.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The popup takes the size of its content: the scroll area's height decides it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The order of these calls is the top-to-bottom order of the popup, and each builder also
    // fills the member pointers that redraw() uses, so all of them must run before the first
    // redraw below.
    layout->addWidget(buildHeader());
    layout->addWidget(buildSettingsNotice());
    layout->addWidget(buildFileProblems());
    layout->addWidget(buildTabBar());
    layout->addWidget(divider(this));
    layout->addWidget(buildScrollArea());
    layout->addWidget(buildUndoBar());
    layout->addWidget(divider(this));
    layout->addWidget(buildFooter());

    // The connection is kept in m_storeChanged; every store change only requests a redraw.
    m_storeChanged = m_store.changed().connect([this] { m_redraw.request(); });
    // Fills every text and visibility once; until then the widgets show the empty state they were
    // built in.
    redraw();
}

QWidget* PopoverView::buildHeader() {
    auto* header = new QWidget(this);
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->addWidget(ViewStyle::plainLabel(tr("KorvaneDock"), ViewStyle::headline()));
    // Its text comes from the home country setting, set in redraw().
    m_country = new CapsuleLabel(ViewStyle::caption(), 7, 2, header);
    m_country->setObjectName(QStringLiteral("homeCountry"));
    layout->addWidget(m_country);
    layout->addStretch();
    return header;
}

QWidget* PopoverView::buildSettingsNotice() {
    QColor tint = ViewStyle::orange();
    tint.setAlphaF(0.15);
    auto* notice = new RoundedPanel(tint, 6, this);
    notice->setObjectName(QStringLiteral("settingsNotice"));
    auto* layout = new QVBoxLayout(notice);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->setSpacing(4);
    m_settingsNoticeText = ViewStyle::plainLabel(QString(), ViewStyle::caption(), notice);
    m_settingsNoticeText->setObjectName(QStringLiteral("settingsNoticeText"));
    m_settingsNoticeText->setWordWrap(true);
    layout->addWidget(m_settingsNoticeText);
    auto* dismiss = m_dismissNotice =
        new LinkButton(tr("Dismiss"), ViewStyle::caption(), QPalette::Link, notice);
    dismiss->setAccessibleDescription(tr("Hides this notice"));
    dismiss->setObjectName(QStringLiteral("dismissSettingsNotice"));
    // Only the store is told; the notice disappears when drawSettingsNotice next finds no report
    // lines.
    connect(dismiss, &LinkButton::clicked, this, [this] { m_store.dismissSettingsReport(); });
    layout->addWidget(dismiss, 0, Qt::AlignRight);

    // Inside the popover's side margins, like the rest of its content.
    auto* frame = new QWidget(this);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(14, 0, 14, 8);
    frameLayout->addWidget(notice);
    // The frame, margins included, is what drawSettingsNotice shows and hides, so a hidden notice
    // leaves no empty band.
    m_settingsNoticeFrame = frame;
    return frame;
}

// What went wrong with the events file, until it is put right: the user's data is at stake.
QWidget* PopoverView::buildFileProblems() {
    m_fileProblems = ViewStyle::plainLabel(QString(), ViewStyle::caption(), this);
    m_fileProblems->setObjectName(QStringLiteral("fileProblems"));
    m_fileProblems->setWordWrap(true);
    // A fixed width gives the word-wrapped label a width to wrap at, since the outer layout sizes
    // everything to its content.
    m_fileProblems->setFixedWidth(width);
    m_fileProblems->setContentsMargins(14, 0, 14, 8);
    ViewStyle::setTextColor(m_fileProblems, ViewStyle::red());
    return m_fileProblems;
}

QWidget* PopoverView::buildTabBar() {
    auto* bar = new QWidget(this);
    bar->setFixedWidth(width);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(14, 0, 14, 8);

    // Segment 0 is Feed and 1 is History; m_tab holds these indexes and the rest of the code tests
    // them directly.
    m_tabs = new SegmentedControl({tr("Feed"), tr("History")}, bar);
    m_tabs->setObjectName(QStringLiteral("tabSwitch"));
    m_tabs->setFixedWidth(150);
    m_tabs->setAccessibleName(tr("View"));
    connect(m_tabs, &SegmentedControl::activated, this, &PopoverView::setTab);
    layout->addWidget(m_tabs);
    layout->addStretch();

    m_clearAll = smallButton(tr("Clear all"), QStringLiteral("clearAllButton"), bar);
    m_clearAll->setAccessibleDescription(tr("Dismisses every incident in the feed"));
    // clearAll returns the ids it cleared; their count goes into m_cleared so the empty state can
    // say where they went, and the count is taken before ids is moved into offerUndo. Three
    // cleared read "Cleared 3 incidents".
    connect(m_clearAll, &QPushButton::clicked, this, [this] {
        std::vector<std::string> ids = m_store.clearAll();
        m_cleared = ids.size();
        offerUndo(std::move(ids), tr("Cleared %1").arg(incidents(*m_cleared)));
    });
    layout->addWidget(m_clearAll);

    m_watchedFilter = smallButton(tr("Watched"), QStringLiteral("watchedFilter"), bar);
    // Listening to toggled means redraw's setChecked also reaches setWatchedOnly, which returns
    // early when the value has not changed.
    m_watchedFilter->setCheckable(true);
    m_watchedFilter->setAccessibleName(tr("Show only watched incidents"));
    connect(m_watchedFilter, &QPushButton::toggled, this, &PopoverView::setWatchedOnly);
    layout->addWidget(m_watchedFilter);

    m_search = new RoundedPanel(RoundedPanel::Style::faintFill, 6, bar);
    m_search->setObjectName(QStringLiteral("searchField"));
    auto* searchLayout = new QHBoxLayout(m_search);
    searchLayout->setContentsMargins(8, 4, 8, 4);
    searchLayout->setSpacing(5);
    searchLayout->addWidget(
        new SymbolView(Symbols::Symbol::magnifyingGlass, 12, QPalette::PlaceholderText, m_search));
    m_queryField = new QLineEdit(m_search);
    m_queryField->setObjectName(QStringLiteral("historySearch"));
    m_queryField->setPlaceholderText(tr("Search history"));
    m_queryField->setAccessibleName(tr("Search history"));
    m_queryField->setAccessibleDescription(tr("Shows the incidents that hold every word"));
    m_queryField->setFrame(false);
    // Borderless: the rounded panel behind it is the field.
    QPalette transparent = m_queryField->palette();
    transparent.setColor(QPalette::Base, Qt::transparent);
    m_queryField->setPalette(transparent);
    // textEdited fires only for the user's edits, so setQuery's own setText does not call back
    // into setQuery.
    connect(m_queryField, &QLineEdit::textEdited, this, &PopoverView::setQuery);
    // The field gives way, so that it and "Export…" share the row within the popover's width.
    m_queryField->setMinimumWidth(40);
    searchLayout->addWidget(m_queryField, 1);
    m_clearQuery =
        new SymbolButton(Symbols::Symbol::xmarkCircle, 13, QPalette::PlaceholderText, m_search);
    m_clearQuery->setObjectName(QStringLiteral("clearSearchButton"));
    m_clearQuery->setAccessibleName(tr("Clear search"));
    m_clearQuery->setAccessibleDescription(tr("Empties the search field"));
    // Going through setQuery empties the field's text too, as the query then differs from the
    // field.
    connect(m_clearQuery, &SymbolButton::clicked, this, [this] { setQuery(QString()); });
    searchLayout->addWidget(m_clearQuery);
    layout->addWidget(m_search, 1);

    m_export = smallButton(tr("Export…"), QStringLiteral("exportButton"), bar);
    m_export->setAccessibleDescription(tr("Saves the history shown to a file"));
    connect(m_export, &QPushButton::clicked, this, &PopoverView::exportHistory);
    layout->addWidget(m_export);
    return bar;
}

QWidget* PopoverView::buildScrollArea() {
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scrollArea"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFixedWidth(width);
    m_scroll->setAccessibleName(tr("Incidents"));
    // The rows take the focus and scroll themselves into view; the area is no Tab stop of its own.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // Made without a parent: setWidget takes it over. Both pages sit in this one widget and
    // redraw() shows only the current tab's page.
    auto* content = new QWidget();
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    contentLayout->addWidget(buildFeedPage());
    contentLayout->addWidget(buildHistoryPage());
    m_scroll->setWidget(content);
    return m_scroll;
}

QWidget* PopoverView::buildFeedPage() {
    m_feedPage = new QWidget();
    auto* layout = new QVBoxLayout(m_feedPage);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(14);
    layout->addWidget(buildCriticalSection());
    layout->addWidget(buildEmptyState());

    m_othersBox = new QWidget(m_feedPage);
    m_othersBox->setObjectName(QStringLiteral("otherEvents"));
    m_othersLayout = new QVBoxLayout(m_othersBox);
    m_othersLayout->setContentsMargins(0, 0, 0, 0);
    m_othersLayout->setSpacing(2);
    layout->addWidget(m_othersBox);
    m_showAllFeed = showAllButton(QStringLiteral("showAllFeed"), m_feedPage);
    // Lifts the maxFeedRows cut in drawFeed; a full redraw follows because the feed is drawn
    // there.
    connect(m_showAllFeed, &LinkButton::clicked, this, [this] {
        m_feedShowAll = true;
        redraw();
    });
    layout->addWidget(m_showAllFeed, 0, Qt::AlignHCenter);
    layout->addStretch();
    return m_feedPage;
}

QWidget* PopoverView::buildCriticalSection() {
    QColor tint = ViewStyle::red();
    tint.setAlphaF(0.12);
    // Holds the pinned Critical incidents, shown only while at least one is pinned.
    m_critical = new RoundedPanel(tint, 10, m_feedPage);
    m_critical->setObjectName(QStringLiteral("criticalSection"));
    auto* criticalLayout = new QVBoxLayout(m_critical);
    criticalLayout->setContentsMargins(10, 10, 10, 10);
    criticalLayout->setSpacing(8);
    auto* title = new QHBoxLayout();
    title->setSpacing(5);
    title->addWidget(new SymbolView(Symbols::Symbol::warningTriangle, 13, ViewStyle::red()));
    QFont titleFont = ViewStyle::subheadline();
    titleFont.setWeight(QFont::DemiBold);
    QLabel* titleLabel = ViewStyle::plainLabel(tr("Critical – needs dismissal"), titleFont);
    ViewStyle::setTextColor(titleLabel, ViewStyle::red());
    title->addWidget(titleLabel);
    title->addStretch();
    m_dismissAll = smallButton(tr("Dismiss all"), QStringLiteral("dismissAllButton"), m_critical);
    m_dismissAll->setAccessibleDescription(tr("Dismisses every Critical incident"));
    connect(m_dismissAll, &QPushButton::clicked, this, [this] {
        // The message is built before ids is moved, choosing the singular text for exactly one
        // dismissed incident.
        std::vector<std::string> ids = m_store.dismissAllCritical();
        const QString what = ids.size() == 1
                                 ? tr("Dismissed 1 critical incident")
                                 : tr("Dismissed %L1 critical incidents").arg(ids.size());
        offerUndo(std::move(ids), what);
    });
    title->addWidget(m_dismissAll);
    criticalLayout->addLayout(title);
    // Filled and emptied by syncRows with the pinned rows.
    m_pinnedLayout = new QVBoxLayout();
    m_pinnedLayout->setSpacing(8);
    criticalLayout->addLayout(m_pinnedLayout);
    return m_critical;
}

QWidget* PopoverView::buildEmptyState() {
    m_emptyState = new QWidget(m_feedPage);
    m_emptyState->setObjectName(QStringLiteral("emptyState"));
    auto* emptyLayout = new QVBoxLayout(m_emptyState);
    emptyLayout->setContentsMargins(0, 30, 0, 30);
    emptyLayout->setSpacing(6);
    // Shown only when the feed is truly quiet; drawEmptyState decides.
    m_emptySymbol =
        new SymbolView(Symbols::Symbol::checkmarkShield, 34, ViewStyle::green(), m_emptyState);
    emptyLayout->addWidget(m_emptySymbol, 0, Qt::AlignHCenter);
    m_emptyTitle = ViewStyle::plainLabel(QString(), ViewStyle::headline(), m_emptyState);
    m_emptyTitle->setObjectName(QStringLiteral("emptyStateTitle"));
    m_emptyTitle->setWordWrap(true);
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(m_emptyTitle);
    m_emptyDetail = ViewStyle::plainLabel(QString(), ViewStyle::callout(), m_emptyState);
    m_emptyDetail->setObjectName(QStringLiteral("emptyStateDetail"));
    ViewStyle::makeSecondary(m_emptyDetail);
    emptyLayout->addWidget(m_emptyDetail, 0, Qt::AlignHCenter);
    return m_emptyState;
}

QWidget* PopoverView::buildHistoryPage() {
    m_historyPage = new QWidget();
    auto* layout = new QVBoxLayout(m_historyPage);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(0);
    // Stays hidden until an export returns a non-empty message, then keeps the last message.
    m_exportResult = ViewStyle::plainLabel(QString(), ViewStyle::caption(), m_historyPage);
    m_exportResult->setObjectName(QStringLiteral("exportResult"));
    m_exportResult->setWordWrap(true);
    m_exportResult->setContentsMargins(0, 0, 0, 8);
    ViewStyle::makeSecondary(m_exportResult);
    m_exportResult->hide();
    layout->addWidget(m_exportResult);
    // Emptied and refilled by drawSnoozed on every history draw.
    m_snoozedBox = new QWidget(m_historyPage);
    m_snoozedBox->setObjectName(QStringLiteral("snoozedSection"));
    m_snoozedLayout = new QVBoxLayout(m_snoozedBox);
    m_snoozedLayout->setContentsMargins(0, 0, 0, 10);
    m_snoozedLayout->setSpacing(0);
    layout->addWidget(m_snoozedBox);
    m_historyEmpty = ViewStyle::plainLabel(QString(), ViewStyle::callout(), m_historyPage);
    m_historyEmpty->setObjectName(QStringLiteral("historyEmpty"));
    m_historyEmpty->setAlignment(Qt::AlignCenter);
    m_historyEmpty->setContentsMargins(0, 30, 0, 30);
    ViewStyle::makeSecondary(m_historyEmpty);
    layout->addWidget(m_historyEmpty);
    // Holds the HistoryRow widgets, rebuilt from scratch by drawHistory.
    m_historyLayout = new QVBoxLayout();
    m_historyLayout->setSpacing(0);
    layout->addLayout(m_historyLayout);
    m_showAllHistory = showAllButton(QStringLiteral("showAllHistory"), m_historyPage);
    // Only the history is redrawn here, not the whole popup; setQuery turns the flag off again so
    // new results start cut.
    connect(m_showAllHistory, &LinkButton::clicked, this, [this] {
        m_historyShowAll = true;
        drawHistory();
    });
    layout->addSpacing(8);
    layout->addWidget(m_showAllHistory, 0, Qt::AlignHCenter);
    layout->addStretch();
    return m_historyPage;
}

QWidget* PopoverView::buildUndoBar() {
    m_undoBar = new QWidget(this);
    m_undoBar->setObjectName(QStringLiteral("undoBar"));
    m_undoBar->setFixedWidth(width);
    auto* layout = new QHBoxLayout(m_undoBar);
    layout->setContentsMargins(14, 6, 14, 6);
    m_undoText = ViewStyle::plainLabel(QString(), ViewStyle::caption(), m_undoBar);
    m_undoText->setObjectName(QStringLiteral("undoText"));
    layout->addWidget(m_undoText, 1);
    QPushButton* undoButton = smallButton(tr("Undo"), QStringLiteral("undoButton"), m_undoBar);
    undoButton->setAccessibleName(tr("Undo the last dismissal"));
    connect(undoButton, &QPushButton::clicked, this, &PopoverView::undo);
    layout->addWidget(undoButton);
    // Hidden until offerUndo has ids to offer.
    m_undoBar->hide();
    return m_undoBar;
}

QWidget* PopoverView::buildFooter() {
    auto* footer = new QWidget(this);
    auto* rows = new QVBoxLayout(footer);
    rows->setContentsMargins(14, 9, 14, 9);
    rows->setSpacing(6);
    const QFont caption = ViewStyle::caption();

    // A row of its own: the footer's row has no room left for it.
    m_sourceHealth = new LinkButton(QString(), caption, QPalette::WindowText, footer);
    m_sourceHealth->setObjectName(QStringLiteral("sourceHealth"));
    m_sourceHealth->setToolTip(tr("Show the sources and their errors"));
    ViewStyle::setTextColor(m_sourceHealth, ViewStyle::red());
    // Opens the sources view through the app's actions.
    connect(m_sourceHealth, &LinkButton::clicked, this, [this] { m_actions.showSources(); });
    m_sourceHealth->hide();
    rows->addWidget(m_sourceHealth, 0, Qt::AlignLeft);
    auto* layout = new QHBoxLayout();
    layout->setSpacing(10);
    rows->addLayout(layout);

    m_spinner = new Spinner(12, footer);
    m_spinner->setObjectName(QStringLiteral("spinner"));
    m_spinner->setAccessibleName(tr("Checking"));
    layout->addWidget(m_spinner);
    m_status = ViewStyle::plainLabel(QString(), caption, footer);
    m_status->setObjectName(QStringLiteral("footerStatus"));
    ViewStyle::makeSecondary(m_status);
    layout->addWidget(m_status);
    layout->addStretch();

    m_refresh = new LinkButton(tr("Refresh"), caption, QPalette::PlaceholderText, footer);
    m_refresh->setObjectName(QStringLiteral("refreshButton"));
    m_refresh->setAccessibleDescription(tr("Checks every source now"));
    // Only starts the check; the spinner and the disabled Refresh link come from drawFooter on the
    // redraws that follow.
    connect(m_refresh, &LinkButton::clicked, this, [this] { m_store.refresh(); });
    layout->addWidget(m_refresh);

    m_settings = new LinkButton(tr("Settings"), caption, QPalette::PlaceholderText, footer);
    m_settings->setObjectName(QStringLiteral("settingsButton"));
    m_settings->setAccessibleDescription(tr("Opens the settings window"));
    connect(m_settings, &LinkButton::clicked, this, [this] { m_actions.showSettings(); });
    layout->addWidget(m_settings);

    m_quit = new LinkButton(tr("Quit KorvaneDock"), caption, QPalette::PlaceholderText, footer);
    m_quit->setObjectName(QStringLiteral("quitButton"));
    m_quit->setAccessibleDescription(tr("Stops watching and closes KorvaneDock"));
    connect(m_quit, &LinkButton::clicked, this, [this] { m_actions.requestQuit(); });
    layout->addWidget(m_quit);
    return footer;
}

// Choosing the current tab again does nothing. The search field gets focus only after redraw(),
// because the History page must be visible before it can take focus.
void PopoverView::setTab(int tab) {
    if (tab == m_tab) {
        return;
    }
    m_tab = tab;
    redraw();
    if (m_tab == 1) {
        m_queryField->setFocus(Qt::OtherFocusReason);
    }
}

void PopoverView::keyPressEvent(QKeyEvent* event) {
    // Cancel (Escape) closes the whole popup window and Find moves to the history search; other
    // keys go to QWidget.
    if (event->matches(QKeySequence::Cancel)) {
        window()->close();
    } else if (event->matches(QKeySequence::Find)) {
        focusSearch();
    } else {
        QWidget::keyPressEvent(event);
    }
}

// setTab does nothing when History is already shown, so focus and select-all are repeated here;
// selecting all lets the next keystrokes replace the old query.
void PopoverView::focusSearch() {
    setTab(1);
    m_queryField->setFocus(Qt::ShortcutFocusReason);
    m_queryField->selectAll();
}

// The focus targets of the current tab in drawn order: feed rows give their summary lines, pinned
// ones first, and history rows are targets themselves.
std::vector<QWidget*> PopoverView::rowLines() const {
    std::vector<QWidget*> lines;
    if (m_tab == 0) {
        for (const auto* rows : {&m_pinnedRows, &m_otherRows}) {
            for (EventRow* row : *rows) {
                lines.push_back(row->summaryLine());
            }
        }
    } else {
        lines.assign(m_historyRows.begin(), m_historyRows.end());
    }
    return lines;
}

// Moves focus delta lines away from "from", clamped to the ends: with 5 lines, +1 from index 4
// stays on 4 and -1 from index 0 stays on 0. A widget not in the list is ignored, so the list is
// never empty when the clamp runs.
void PopoverView::stepFocus(QWidget* from, int delta) {
    const std::vector<QWidget*> lines = rowLines();
    const auto it = std::find(lines.begin(), lines.end(), from);
    if (it == lines.end()) {
        return;
    }
    const auto index =
        std::clamp<std::ptrdiff_t>(it - lines.begin() + delta, 0, std::ptrdiff_t(lines.size()) - 1);
    QWidget* target = lines[size_t(index)];
    target->setFocus(delta < 0 ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    m_scroll->ensureWidgetVisible(target);
}

// Focus moves before the store dismisses the incident, since the dismissal leads to a redraw that
// discards the focused row. The search first goes forward from the focused row, then backward, for
// a row of another incident; with no focused row it starts at the first row.
void PopoverView::dismissFromKeyboard(const QString& id) {
    std::vector<EventRow*> rows = m_pinnedRows;
    rows.insert(rows.end(), m_otherRows.begin(), m_otherRows.end());
    const auto focused = std::find_if(rows.begin(), rows.end(),
                                      [](EventRow* r) { return r->summaryLine()->hasFocus(); });
    // A pinned incident is listed twice; the neighbour must be another incident.
    const std::string dismissed = id.toStdString();
    const auto other = [&](EventRow* r) { return r->eventID() != dismissed; };
    // Rows [A pinned, B, A other] with focus on the first A find B going forward; with focus on
    // the last A nothing is found ahead, and the backward search then finds B.
    auto next = std::find_if(focused == rows.end() ? rows.begin() : focused, rows.end(), other);
    if (next == rows.end()) {
        const auto before = std::find_if(std::make_reverse_iterator(focused), rows.rend(), other);
        // A reverse iterator's base() points one past its element, so prev() gives the row itself.
        next = before == rows.rend() ? rows.end() : std::prev(before.base());
    }
    if (next != rows.end()) {
        (*next)->summaryLine()->setFocus(Qt::TabFocusReason);
        m_scroll->ensureWidgetVisible((*next)->summaryLine());
    } else {
        // No other incident remains: focus goes to the Feed segment so it is not left on a row
        // about to be discarded.
        m_tabs->button(0)->setFocus(Qt::TabFocusReason);
    }
    m_store.dismiss(dismissed);
    offerUndo({dismissed}, tr("Dismissed 1 incident"));
}

// Links every control in one fixed Tab order: notice, tabs, toolbar, Dismiss all, each feed row's
// own controls, history rows, footer links. It is rerun after redraws and row toggles because rows
// come and go and an open row changes its focusChain.
void PopoverView::orderTabChain() {
    std::vector<QWidget*> chain{m_dismissNotice, m_tabs->button(0), m_tabs->button(1),
                                m_clearAll,      m_queryField,      m_clearQuery,
                                m_export,        m_dismissAll};
    for (const auto* rows : {&m_pinnedRows, &m_otherRows}) {
        for (EventRow* row : *rows) {
            const std::vector<QWidget*> controls = row->focusChain();
            chain.insert(chain.end(), controls.begin(), controls.end());
        }
    }
    chain.insert(chain.end(), m_historyRows.begin(), m_historyRows.end());
    chain.insert(chain.end(), {m_refresh, m_settings, m_quit});
    // Each widget is chained to the one after it, pair by pair.
    for (size_t i = 1; i < chain.size(); ++i) {
        QWidget::setTabOrder(chain[i - 1], chain[i]);
    }
}

// An unchanged query does nothing. The field is written only when the text came from elsewhere
// (the clear button), and history is drawn only when visible; otherwise switching tabs draws it.
void PopoverView::setQuery(const QString& query) {
    if (query == m_query) {
        return;
    }
    m_query = query;
    if (m_queryField->text() != query) {
        m_queryField->setText(query);
    }
    m_clearQuery->setVisible(!m_query.isEmpty());
    m_historyShowAll = false;
    if (m_tab == 1) {
        drawHistory();
    }
}

void PopoverView::setWatchedOnly(bool on) {
    if (on == m_watchedOnly) {
        return;
    }
    m_watchedOnly = on;
    redraw();
}

// The store's history narrowed by the current query, converted to UTF-8 for HistorySearch.
std::vector<const CyberEvent*> PopoverView::filteredHistory() const {
    return HistorySearch::filter(m_store.historyEntries(), m_query.toStdString());
}

// Order matters: visibility and heights are set first, then the pages, footer and warnings, and
// the Tab chain last, once all rows exist.
void PopoverView::redraw() {
    m_country->setText(ViewStyle::text(Region::name(m_store.settings().homeCountry)));
    drawSettingsNotice();

    const bool feed = m_tab == 0;
    m_tabs->setCurrent(m_tab);
    m_clearAll->setVisible(feed);
    // Offered once there is something to watch, and kept while on so it can be switched off.
    m_watchedFilter->setVisible(feed && (m_watchedOnly || !m_store.settings().watchTerms.empty()));
    m_watchedFilter->setChecked(m_watchedOnly);
    m_search->setVisible(!feed);
    m_export->setVisible(!feed);
    m_clearQuery->setVisible(!m_query.isEmpty());
    // The tall height is used whenever any event is stored or History is shown; only an empty
    // store on the Feed tab gets the short one.
    m_scroll->setFixedHeight(!m_store.events().empty() || !feed ? fullHeight : emptyHeight);
    m_feedPage->setVisible(feed);
    m_historyPage->setVisible(!feed);

    // The feed is drawn on both tabs, keeping its rows and m_cleared current; history is drawn
    // only while shown.
    drawFeed();
    if (!feed) {
        drawHistory();
    }
    drawFooter();
    drawSourceHealth();
    drawFileProblems();
    orderTabChain();
}

void PopoverView::drawSettingsNotice() {
    QStringList lines;
    for (const std::string& line : SettingsText::reportLines(m_store.settingsReport())) {
        lines << ViewStyle::text(line);
    }
    // Shown only when the store's report yields at least one line.
    m_settingsNoticeFrame->setVisible(!lines.isEmpty());
    m_settingsNoticeText->setText(lines.join(u'\n'));
}

void PopoverView::drawFeed() {
    const std::vector<const CyberEvent*> pinned = m_store.pinnedCriticals();
    std::vector<const CyberEvent*> others = m_store.otherEvents();
    // Enabled from the full list, before the watched filter, so Clear all still works when the
    // filter hides every row.
    m_clearAll->setEnabled(!others.empty());
    if (m_watchedOnly) {
        std::erase_if(others,
                      [](const CyberEvent* event) { return !Watchlist::isWatched(*event); });
    }
    // Any incident in the feed ends the "Cleared" message for good.
    if (!others.empty()) {
        m_cleared.reset();
    }
    // With maxFeedRows + 5 incidents, hidden is 5 and maxFeedRows rows are drawn; with fewer than
    // the cut, min gives the list size and hidden is 0, so the subtraction never wraps.
    const size_t hidden = m_feedShowAll ? 0 : others.size() - std::min(others.size(), maxFeedRows);
    others.resize(others.size() - hidden);

    m_critical->setVisible(!pinned.empty());
    // One pinned incident is dismissed from its own row; the bulk button appears only from two on.
    m_dismissAll->setVisible(pinned.size() >= 2);
    syncRows(m_pinnedLayout, m_pinnedRows, pinned, true);

    // Tested after the watched filter, so a filter matching nothing also shows the empty state.
    drawEmptyState(pinned.empty() && others.empty());
    m_othersBox->setVisible(!others.empty());
    syncRows(m_othersLayout, m_otherRows, others, false);
    m_showAllFeed->setVisible(hidden > 0);
    m_showAllFeed->setText(moreIncidents(hidden));
}

// "All quiet" only when it is true: not while the first scan runs, not when every source failed,
// and not right after "Clear all", which says where the incidents went.
void PopoverView::drawEmptyState(bool empty) {
    // Checked in this order: a fresh "Clear all" wins, then a store never checked (scanning or
    // not), then every source offline; only when all three fail is the feed called quiet and the
    // shield shown.
    m_emptyState->setVisible(empty);
    const std::optional<TimePoint> lastChecked = m_store.lastChecked();
    QString title = tr("All quiet");
    bool quiet = false;
    if (m_cleared) {
        title = tr("Cleared %1 — they stay in History").arg(incidents(*m_cleared));
    } else if (!lastChecked) {
        title = m_store.isRefreshing() ? tr("Checking sources…") : tr("Not checked yet");
    } else if (SourceHealthText::offline(m_store.statuses())) {
        title = tr("No source could be reached");
    } else {
        quiet = true;
    }
    m_emptySymbol->setVisible(quiet);
    m_emptyTitle->setText(title);
    // The detail line is independent of the title: the last check time when there is one, else a
    // waiting text.
    m_emptyDetail->setText(
        lastChecked ? tr("Last checked %1.").arg(DateText::relative(*lastChecked, m_clock.now()))
                    : tr("Waiting for the first check…"));
}

// Existing rows are taken out of the layout and indexed by id; each incident reuses its row or
// gets a new one, rows are re-added in the order of events, and rows left unused are discarded. An
// id listed twice in events reuses the old row once and gets a new row the second time.
void PopoverView::syncRows(QVBoxLayout* layout, std::vector<EventRow*>& rows,
                           const std::vector<const CyberEvent*>& events, bool pinned) {
    // Rows are kept by incident id, so an open row keeps its score details across redraws.
    std::unordered_map<std::string, EventRow*> previous;
    for (EventRow* row : rows) {
        previous.emplace(row->eventID(), row);
        layout->removeWidget(row);
    }
    std::vector<EventRow*> next;
    next.reserve(events.size());
    for (const CyberEvent* shown : events) {
        const CyberEvent& event = *shown;
        EventRow* row = nullptr;
        if (const auto it = previous.find(event.id); it != previous.end()) {
            row = it->second;
            previous.erase(it);
            // A reused row keeps its signal connections and open state and only takes the
            // incident's new content.
            row->setEvent(event);
        } else {
            row = new EventRow(event, pinned, m_store, m_actions, m_clock);
            // Connections are made only for new rows; reused rows already have them.
            connect(row, &EventRow::clicked, this, &PopoverView::toggleRow);
            connect(row, &EventRow::stepRequested, this,
                    [this, row](int delta) { stepFocus(row->summaryLine(), delta); });
            connect(row, &EventRow::dismissRequested, this, &PopoverView::dismissFromKeyboard);
            // A new row opens if its incident is the expanded one, passing false where toggleRow
            // passes true.
            row->setOpen(m_expanded == event.id, false);
        }
        layout->addWidget(row);
        next.push_back(row);
    }
    for (const auto& [id, row] : previous) {
        discard(row);
    }
    rows = std::move(next);
}

// Clicking the open incident closes it; clicking another opens that one and closes the previous
// one. Every row is then updated, including a pinned incident's second row.
void PopoverView::toggleRow(const QString& id) {
    const std::string clicked = id.toStdString();
    // A row the user closes has been seen as it is; marked once the click is handled, since
    // marking redraws the feed.
    if (m_expanded) {
        // The id is copied into the lambda because m_expanded changes just below.
        QTimer::singleShot(0, this, [this, seen = *m_expanded] { m_store.markSeen(seen); });
    }
    if (m_expanded == clicked) {
        m_expanded.reset();
    } else {
        m_expanded = clicked;
    }
    for (auto* rows : {&m_pinnedRows, &m_otherRows}) {
        for (EventRow* row : *rows) {
            row->setOpen(m_expanded == row->eventID(), true);
        }
    }
    orderTabChain();
}

void PopoverView::drawHistory() {
    // A scan redraws the rows under a reader's keyboard focus, which stays on its incident.
    const std::optional<size_t> focused = focusedHistoryRow();
    // Both the position and the id are saved before the rows are discarded.
    const std::string focusedID = focused ? m_historyIDs[*focused] : std::string();
    for (HistoryRow* row : m_historyRows) {
        m_historyLayout->removeWidget(row);
        discard(row);
    }
    m_historyRows.clear();
    m_historyIDs.clear();
    drawSnoozed();

    const std::vector<const CyberEvent*> history = filteredHistory();
    m_historyEmpty->setVisible(history.empty());
    // The flag tells HistorySearch whether the whole history is empty rather than just the
    // filtered result.
    m_historyEmpty->setText(
        QString::fromUtf8(HistorySearch::nothingFound(m_store.historyEntries().empty())));
    // Dismissed incidents still in the list can come back.
    std::unordered_map<std::string, bool> restorable;
    for (const CyberEvent& event : m_store.events()) {
        // Maps each stored id to its dismissed flag; a history row offers Restore only when its
        // incident is still stored and dismissed.
        restorable.emplace(event.id, event.dismissed);
    }
    const TimePoint now = m_clock.now();
    const size_t shown =
        m_historyShowAll ? history.size() : std::min(history.size(), maxHistoryRows);
    for (size_t i = 0; i < shown; ++i) {
        const CyberEvent& event = *history[i];
        const auto found = restorable.find(event.id);
        auto* row = new HistoryRow(event, now, found != restorable.end() && found->second);
        // The url is copied into the lambda and opened only if WebLink::parse accepts it.
        const std::string url = event.url;
        connect(row, &HistoryRow::clicked, this, [this, url] {
            if (WebLink::parse(QString::fromStdString(url))) {
                m_actions.openURL(QString::fromStdString(url));
            }
        });
        connect(row, &HistoryRow::stepRequested, this,
                [this, row](int delta) { stepFocus(row, delta); });
        const std::string id = event.id;
        connect(row, &HistoryRow::restoreRequested, this, [this, id] { restore(id); });
        m_historyLayout->addWidget(row);
        m_historyRows.push_back(row);
        m_historyIDs.push_back(id);
    }
    const size_t hidden = history.size() - shown;
    m_showAllHistory->setVisible(hidden > 0);
    m_showAllHistory->setText(moreIncidents(hidden));
    orderTabChain();
    // Focus is restored only when a history row had it before the rebuild.
    if (focused) {
        refocusHistory(focusedID, *focused);
    }
}

// Index of the history row that has keyboard focus, if any; drawHistory calls it before discarding
// the rows.
std::optional<size_t> PopoverView::focusedHistoryRow() const {
    const auto it = std::find_if(m_historyRows.begin(), m_historyRows.end(),
                                 [](const HistoryRow* row) { return row->hasFocus(); });
    if (it == m_historyRows.end()) {
        return std::nullopt;
    }
    return size_t(it - m_historyRows.begin());
}

// The same incident gets focus when it is still listed, else the same position clamped to the last
// row: focus on row 5 of a list now 3 long lands on row 2. An empty list sends focus to the search
// field.
void PopoverView::refocusHistory(const std::string& id, size_t position) {
    if (m_historyRows.empty()) {
        m_queryField->setFocus(Qt::OtherFocusReason);
        return;
    }
    const auto same = std::find(m_historyIDs.begin(), m_historyIDs.end(), id);
    const size_t index = same != m_historyIDs.end() ? size_t(same - m_historyIDs.begin())
                                                    : std::min(position, m_historyRows.size() - 1);
    // A row added to a shown layout is shown only at the next turn of the event loop, and a
    // hidden widget takes no focus.
    m_historyRows[index]->show();
    m_historyRows[index]->setFocus(Qt::OtherFocusReason);
}

// Under a "Snoozed" heading, each with its wake time and a way to wake it now.
void PopoverView::drawSnoozed() {
    // takeAt(0) empties the layout item by item; widgets are discarded and their layout items
    // deleted.
    while (QLayoutItem* item = m_snoozedLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            discard(widget);
        }
        delete item;
    }
    const std::vector<CyberEvent> snoozed = m_store.snoozedEvents();
    m_snoozedBox->setVisible(!snoozed.empty());
    if (snoozed.empty()) {
        return;
    }
    QFont headingFont = ViewStyle::subheadline();
    headingFont.setWeight(QFont::DemiBold);
    m_snoozedLayout->addWidget(ViewStyle::plainLabel(
        ViewStyle::text(std::string(SnoozeText::heading)), headingFont, m_snoozedBox));
    const TimePoint now = m_clock.now();
    for (const CyberEvent& event : snoozed) {
        auto* entry = new QWidget(m_snoozedBox);
        entry->setObjectName(QStringLiteral("snoozedRow"));
        auto* entryLayout = new QVBoxLayout(entry);
        entryLayout->setContentsMargins(0, 0, 0, 0);
        entryLayout->setSpacing(0);
        entryLayout->addWidget(new HistoryRow(event, now, false, entry));
        auto* wakeLine = new QHBoxLayout();
        QLabel* wakes =
            ViewStyle::plainLabel(ViewStyle::text(SnoozeText::wakes(*event.snoozedUntil, now)),
                                  ViewStyle::caption(), entry);
        wakes->setObjectName(QStringLiteral("wakeTime"));
        ViewStyle::makeSecondary(wakes);
        wakeLine->addWidget(wakes);
        auto* wake = new LinkButton(tr("Wake now"), ViewStyle::caption(), QPalette::Link, entry);
        wake->setObjectName(QStringLiteral("wakeButton"));
        // The id is captured by value, so the button wakes its own incident even after later
        // redraws.
        connect(wake, &LinkButton::clicked, this, [this, id = event.id] { m_store.wake(id); });
        wakeLine->addWidget(wake);
        wakeLine->addStretch();
        entryLayout->addLayout(wakeLine);
        m_snoozedLayout->addWidget(entry);
    }
}

void PopoverView::restore(const std::string& id) {
    m_store.restore({id});
}

// Any pending timer is cancelled first, so a new dismissal replaces the previous undo and its ids;
// an empty id list just closes the bar. The QPointer lets the timer fire harmlessly if the popup
// is gone.
void PopoverView::offerUndo(std::vector<std::string> ids, const QString& what) {
    m_undoTimer.cancel();
    if (ids.empty()) {
        endUndo();
        return;
    }
    m_undoIDs = std::move(ids);
    m_undoText->setText(what);
    m_undoBar->show();
    m_undoTimer = m_actions.schedule(undoTime, [self = QPointer<PopoverView>(this)] {
        if (self) {
            self->endUndo();
        }
    });
}

// Restores every id of the last action; m_cleared is reset so the empty state stops saying they
// were cleared, then the popup is redrawn at once.
void PopoverView::undo() {
    m_store.restore(m_undoIDs);
    m_cleared.reset();
    endUndo();
    redraw();
}

void PopoverView::endUndo() {
    m_undoTimer.cancel();
    m_undoIDs.clear();
    m_undoBar->hide();
}

// Passes the current query, not the drawn rows; an empty result leaves the previous message as it
// was.
void PopoverView::exportHistory() {
    const QString result = HistoryExport::run(m_actions, m_store, m_query, m_clock.now());
    if (!result.isEmpty()) {
        m_exportResult->setText(result);
        m_exportResult->show();
    }
}

// Refresh is disabled while a check runs; otherwise the status gives the time since the last
// check, or says there has been none.
void PopoverView::drawFooter() {
    const bool refreshing = m_store.isRefreshing();
    m_spinner->setVisible(refreshing);
    m_refresh->setEnabled(!refreshing);
    const std::optional<TimePoint> lastChecked = m_store.lastChecked();
    if (refreshing) {
        m_status->setText(tr("Checking…"));
    } else if (!lastChecked) {
        m_status->setText(tr("Not checked yet"));
    } else {
        m_status->setText(tr("Checked %1").arg(DateText::relative(*lastChecked, m_clock.now())));
    }
}

void PopoverView::drawSourceHealth() {
    const std::vector<SourceStatus>& statuses = m_store.statuses();
    std::optional<std::string> line = SourceHealthText::failedLine(statuses);
    // When every source is offline, the offline line replaces the failed-sources line, using the
    // newest success time across all sources.
    if (SourceHealthText::offline(statuses)) {
        line = SourceHealthText::offlineLine(SourceHealth::lastSuccess(m_store.sourceHealth()),
                                             m_clock.now(), QLocale().name().toStdString());
    }
    m_sourceHealth->setVisible(line.has_value());
    m_sourceHealth->setText(line ? ViewStyle::text(*line) : QString());
}

void PopoverView::drawFileProblems() {
    QStringList lines;
    // Up to two lines, load problem first and save error second; the label is hidden when there
    // are none.
    if (const auto& problem = m_store.loadProblem()) {
        lines << ViewStyle::text(
            FileProblemText::load(m_store.eventsFile(), problem->problem, problem->keptAs));
    }
    if (const auto& error = m_store.saveError()) {
        lines << ViewStyle::text(FileProblemText::save(m_store.eventsFile(), *error));
    }
    m_fileProblems->setText(lines.join(QLatin1Char('\n')));
    m_fileProblems->setVisible(!lines.isEmpty());
}

} // namespace korvane
