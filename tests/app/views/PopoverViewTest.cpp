/*
 * Exercises PopoverView, a two-tab popover with an incident feed and a searchable history, against
 * a StoreFixture and FakeActions. Helpers in the anonymous namespace look up widgets by object
 * name, read label text, and list EventRow ids per section and HistoryRow headlines. They also
 * switch tabs through the SegmentedControl followed by settle(). Each slot builds a store,
 * constructs the view, and acts through clicks, keys, store calls or the fixture's executor and
 * clocks. It calls settle() so that queued updates run, then checks visibility, texts, scroll
 * height and what the fakes recorded.
 */
#include "views/PopoverView.hpp"
#include "ViewTestSupport.hpp"
#include "model/JsonRead.hpp"
#include "views/ClickableArea.hpp"
#include "views/EventRow.hpp"
#include "views/HistoryRow.hpp"
#include "views/LinkButton.hpp"
#include "views/SegmentedControl.hpp"
#include "views/SymbolButton.hpp"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <filesystem>
#include <fstream>

using namespace korvane;
using namespace korvane::test;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// Reads the named child as a QLabel and returns its text, for comparing whole strings in one call.
QString text(QWidget& parent, const QString& name) {
    return child<QLabel>(parent, name)->text();
}

// isVisibleTo(&popover) asks whether the widget would show if the popover did, so these checks
// work even when the popover itself is never put on screen.
bool shown(QWidget& popover, const QString& name) {
    return child(popover, name)->isVisibleTo(&popover);
}

// The incident ids of the rows in a section of the feed, top to bottom.
QStringList rowIDs(QWidget& popover, const QString& section) {
    QStringList ids;
    for (EventRow* row : child(popover, section)->findChildren<EventRow*>()) {
        ids << QString::fromStdString(row->eventID());
    }
    return ids;
}

// Finds one incident's row within a single section. A missing row stops the whole run with qFatal,
// since every caller dereferences the result at once.
EventRow* row(QWidget& popover, const QString& section, const std::string& id) {
    for (EventRow* row : child(popover, section)->findChildren<EventRow*>()) {
        if (row->eventID() == id) {
            return row;
        }
    }
    qFatal("no row %s in %s", id.c_str(), qPrintable(section));
}

void clickRow(QWidget& popover, const QString& section, const std::string& id) {
    // Opening and closing a row goes through its summaryLine ClickableArea. The keyboard slot
    // later reaches the same widget through summaryLine().
    row(popover, section, id)->findChild<ClickableArea*>(u"summaryLine"_s)->click();
}

QStringList historyHeadlines(QWidget& popover) {
    QStringList headlines;
    for (HistoryRow* row : popover.findChildren<HistoryRow*>()) {
        headlines << row->findChild<QLabel*>(u"headline"_s)->text();
    }
    return headlines;
}

// The view sets this maximum per state. In these slots it is 170 for an empty feed that has never
// held incidents, and 440 on the history tab or once the feed has rows.
int scrollHeight(QWidget& popover) {
    return child<QScrollArea>(popover, u"scrollArea"_s)->maximumHeight();
}

// Tab 0 is the feed and tab 1 the history. settle() lets the queued rebuild after the switch
// finish before anything is checked.
void chooseTab(QWidget& popover, int tab) {
    child<SegmentedControl>(popover, u"tabSwitch"_s)->button(tab)->click();
    settle();
}

// Builds an incident two hours old through incident(), then replaces the headline and summary that
// the history search and headline checks read.
CyberEvent historyIncident(const std::string& id, const std::string& headline,
                           const std::string& summary, Severity severity,
                           const std::vector<std::string>& sources) {
    CyberEvent event = incident(id, severity, 2h, sources);
    event.headline = headline;
    event.summary = summary;
    return event;
}

} // namespace

class PopoverViewTest : public QObject {
    Q_OBJECT

private slots:
    void anEmptyStoreShowsTheQuietState() {
        Settings settings;
        settings.homeCountry = "NZ";
        // The fixture's arguments are the current events, the history and the settings, so both
        // lists start empty here.
        StoreFixture fixture({}, {}, settings);
        FakeActions actions;
        PopoverView popover(fixture.store(), actions, fixture.clock());

        QCOMPARE(child<QLabel>(popover, u"homeCountry"_s)->text(), u"New Zealand"_s);
        QVERIFY(shown(popover, u"emptyState"_s));
        QCOMPARE(text(popover, u"emptyStateTitle"_s), u"Not checked yet"_s);
        QCOMPARE(text(popover, u"emptyStateDetail"_s), u"Waiting for the first check…"_s);
        // A feed that has never held an incident keeps the short area; the history tab below
        // switches it to 440.
        QCOMPARE(scrollHeight(popover), 170);
        QVERIFY(!child(popover, u"clearAllButton"_s)->isEnabled());
        QCOMPARE(text(popover, u"footerStatus"_s), u"Not checked yet"_s);
        QVERIFY(!shown(popover, u"spinner"_s));

        chooseTab(popover, 1);
        QCOMPARE(popover.tab(), 1);
        QCOMPARE(scrollHeight(popover), 440);
        // Clear all belongs to the feed only, and the search field and its empty message belong to
        // history.
        QVERIFY(!shown(popover, u"clearAllButton"_s));
        QVERIFY(shown(popover, u"searchField"_s));
        QVERIFY(shown(popover, u"historyEmpty"_s));
        QCOMPARE(text(popover, u"historyEmpty"_s), u"No history yet."_s);
    }

    void aSettingsFileWithABadValueIsReportedUntilDismissed() {
        StoreFixture fixture;
        FakeActions actions;
        {
            // A first view is built and destroyed in its own scope while the settings file is
            // still valid, which shows that no notice appears without a problem.
            PopoverView clean(fixture.store(), actions, fixture.clock());
            QVERIFY(!shown(clean, u"settingsNotice"_s));
        }
        // Writes a string where a boolean is expected. reopen() makes the store read the folder
        // again and record the problem.
        std::ofstream(fixture.folder() / "settings.json") << R"({"notifyHigh": "yes"})";
        fixture.reopen();
        PopoverView popover(fixture.store(), actions, fixture.clock());
        QVERIFY(shown(popover, u"settingsNotice"_s));
        const QString notice = text(popover, u"settingsNoticeText"_s);
        // Only the prefix is compared, because the kept copy's name carries a suffix that this
        // slot does not fix.
        QVERIFY2(notice.startsWith(u"settings.json: \"notifyHigh\" must be a boolean, so its "
                                   u"default is used.\nThe file as it was is kept beside it as "
                                   u"settings.json.unreadable-"_s),
                 qPrintable(notice));
        // Long enough to wrap, never to widen the popover.
        QCOMPARE(popover.sizeHint().width(), PopoverView::width);

        // Dismissing hides the notice in this view only; the slot does not check whether the file
        // problem persists.
        child<LinkButton>(popover, u"dismissSettingsNotice"_s)->click();
        settle();
        QVERIFY(!shown(popover, u"settingsNotice"_s));
    }

    void theFooterFollowsTheScans() {
        StoreFixture fixture;
        FakeActions actions;
        PopoverView popover(fixture.store(), actions, fixture.clock());

        // The refresh click starts a scan on the fixture's executor. Until its result is posted
        // back, the view shows the checking state and disables refresh so a second scan cannot
        // start.
        child<LinkButton>(popover, u"refreshButton"_s)->click();
        settle();
        QCOMPARE(text(popover, u"footerStatus"_s), u"Checking…"_s);
        // Not "All quiet" before anything is known.
        QCOMPARE(text(popover, u"emptyStateTitle"_s), u"Checking sources…"_s);
        QVERIFY(shown(popover, u"spinner"_s));
        QVERIFY(!child(popover, u"refreshButton"_s)->isEnabled());

        // waitForPost returns once the scan has posted its result, and the following settle()
        // delivers it to the view.
        QVERIFY(fixture.executor().waitForPost());
        settle();
        QVERIFY(!shown(popover, u"spinner"_s));
        QVERIFY(child(popover, u"refreshButton"_s)->isEnabled());

        // Any later change of the store redraws the relative times.
        fixture.executor().clock().advance(5min);
        // clearAll on an empty store changes nothing but still notifies, which is enough to make
        // the view redraw its five-minute-old times.
        fixture.store().clearAll();
        settle();
        QCOMPARE(text(popover, u"footerStatus"_s), u"Checked 5 min. ago"_s);
        QCOMPARE(text(popover, u"emptyStateTitle"_s), u"All quiet"_s);
        QCOMPARE(text(popover, u"emptyStateDetail"_s), u"Last checked 5 min. ago."_s);
    }

    void failedSourcesAreCountedAndEveryOneFailingSaysOffline() {
        StoreFixture fixture;
        FakeActions actions;
        PopoverView popover(fixture.store(), actions, fixture.clock());
        QVERIFY(!shown(popover, u"sourceHealth"_s));
        // Builds four statuses, s0 to s3. The third field is true only for i >= failed, so
        // statuses(3) gives s0 to s2 failing and s3 working, shown as "3 of 4".
        const auto statuses = [&](int failed) {
            std::vector<SourceStatus> list;
            for (int i = 0; i < 4; ++i) {
                list.push_back({"s" + std::to_string(i), "S", i >= failed, std::nullopt,
                                fixture.clock().now(), 1});
            }
            return list;
        };
        fixture.scan.statuses = statuses(3);
        fixture.scanNow();
        settle();
        QVERIFY(shown(popover, u"sourceHealth"_s));
        QCOMPARE(child<LinkButton>(popover, u"sourceHealth"_s)->text(), u"3 of 4 sources failed"_s);
        child<LinkButton>(popover, u"sourceHealth"_s)->click();
        // The health link opens the sources view through FakeActions, which counts the call.
        QCOMPARE(actions.sourcesShown, 1);

        // Offline an hour later: what is shown was known at the last success (TZ is UTC).
        fixture.executor().clock().advance(1h);
        // With all four failing, the link switches from a count to the offline wording, and the
        // empty state says that no source could be reached.
        fixture.scan.statuses = statuses(4);
        fixture.scanNow();
        settle();
        QCOMPARE(child<LinkButton>(popover, u"sourceHealth"_s)->text(),
                 u"Offline — showing what was known at 12:00"_s);
        QCOMPARE(text(popover, u"emptyStateTitle"_s), u"No source could be reached"_s);

        fixture.scan.statuses = statuses(0);
        fixture.scanNow();
        settle();
        // Once every source works again, the health link disappears rather than reading "0 of 4".
        QVERIFY(!shown(popover, u"sourceHealth"_s));
    }

    void onePinnedIncidentIsListedTwice() {
        // A critical incident is pinned; a high one is not. The critical incident gets a row in
        // criticalSection with a dismiss button, and it also appears among otherEvents.
        StoreFixture fixture(
            {incident("c", Severity::critical, 1h), incident("h", Severity::high, 2h)});
        FakeActions actions;
        PopoverView popover(fixture.store(), actions, fixture.clock());

        QVERIFY(shown(popover, u"criticalSection"_s));
        // Dismiss all stays hidden with one pinned incident and appears in the next slot with two.
        QVERIFY(!shown(popover, u"dismissAllButton"_s));
        QVERIFY(!shown(popover, u"emptyState"_s));
        QCOMPARE(rowIDs(popover, u"criticalSection"_s), QStringList{u"c"_s});
        QVERIFY(
            row(popover, u"criticalSection"_s, "c")->findChild<QPushButton*>(u"dismissButton"_s));
        QCOMPARE(rowIDs(popover, u"otherEvents"_s), QStringList({u"c"_s, u"h"_s}));
        // Rows in otherEvents carry no dismiss button; only the pinned section offers one.
        QVERIFY(!child(popover, u"otherEvents"_s)->findChild<QPushButton*>(u"dismissButton"_s));
        QCOMPARE(scrollHeight(popover), 440);

        row(popover, u"criticalSection"_s, "c")
            ->findChild<QPushButton*>(u"dismissButton"_s)
            ->click();
        settle();
        // One dismissal removes both of the incident's rows and hides the pinned section once it
        // is empty.
        QVERIFY(!shown(popover, u"criticalSection"_s));
        QCOMPARE(rowIDs(popover, u"otherEvents"_s), QStringList{u"h"_s});
    }

    void twoPinnedIncidentsCanBeDismissedTogether() {
        StoreFixture fixture(
            {incident("c1", Severity::critical, 1h), incident("c2", Severity::critical, 2h)});
        FakeActions actions;
        PopoverView popover(fixture.store(), actions, fixture.clock());

        QVERIFY(shown(popover, u"dismissAllButton"_s));
        QVERIFY(!shown(popover, u"undoBar"_s));
        child<QPushButton>(popover, u"dismissAllButton"_s)->click();
        settle();
        QVERIFY(!shown(popover, u"criticalSection"_s));
        // Dismissed incidents stay in the store for a week, so the area keeps its full height.
        QVERIFY(shown(popover, u"emptyState"_s));
        // The area keeps 440, not the 170 of a store that never held anything, because the
        // dismissed incidents are still stored.
        QCOMPARE(scrollHeight(popover), 440);
        // Clear all is disabled because no undismissed feed item remains.
        QVERIFY(!child(popover, u"clearAllButton"_s)->isEnabled());

        QVERIFY(shown(popover, u"undoBar"_s));
        // The undo text counts what the last action dismissed, here both criticals. Undo brings
        // them back in their earlier order and hides the bar.
        QCOMPARE(text(popover, u"undoText"_s), u"Dismissed 2 critical incidents"_s);
        child<QPushButton>(popover, u"undoButton"_s)->click();
        settle();
        QCOMPARE(rowIDs(popover, u"criticalSection"_s), QStringList({u"c1"_s, u"c2"_s}));
        QVERIFY(!shown(popover, u"undoBar"_s));
    }

    void theUndoBarLeavesAfterTenSeconds() {
        StoreFixture fixture({incident("m", Severity::medium, 1h)});
        FakeActions actions;
        PopoverView popover(fixture.store(), actions, fixture.clock());
        child<QPushButton>(popover, u"clearAllButton"_s)->click();
        settle();
        // actions.timers is a fake timer source. After nine seconds the bar is still up; the tenth
        // second removes it.
        actions.timers.advance(9s);
        QVERIFY(shown(popover, u"undoBar"_s));
        actions.timers.advance(1s);
        QVERIFY(!shown(popover, u"undoBar"_s));
        // The timeout only hides the bar. The clear is kept, so no incident returns to the feed.
        QVERIFY(fixture.store().otherEvents().empty());
    }

    void clearAllDismissesEverything() {
        StoreFixture fixture(
            {incident("m", Severity::medium, 1h), incident("l", Severity::low, 2h)});
        FakeActions actions;
        PopoverView popover(fixture.store(), actions, fixture.clock());
        QVERIFY(child(popover, u"clearAllButton"_s)->isEnabled());

        // Clear all dismisses the medium and the low incident alike. The undo text and the
        // empty-state title both count the two.
        child<QPushButton>(popover, u"clearAllButton"_s)->click();
        settle();
        QVERIFY(fixture.store().otherEvents().empty());
        QVERIFY(rowIDs(popover, u"otherEvents"_s).isEmpty());
        QVERIFY(!child(popover, u"clearAllButton"_s)->isEnabled());
        // Says where they went, not "All quiet".
        QCOMPARE(text(popover, u"emptyStateTitle"_s),
                 u"Cleared 2 incidents — they stay in History"_s);
        QCOMPARE(text(popover, u"undoText"_s), u"Cleared 2 incidents"_s);

        child<QPushButton>(popover, u"undoButton"_s)->click();
        settle();
        // Undo restores both rows in their earlier order and hides the empty state again.
        QCOMPARE(rowIDs(popover, u"otherEvents"_s), QStringList({u"m"_s, u"l"_s}));
        QVERIFY(!shown(popover, u"emptyState"_s));
    }

    void theFeedShowsFortyIncidentsThenARowThatShowsTheRest() {
        std::vector<CyberEvent> events;
        // Fifty-five medium incidents aged 1 to 55 minutes. The newest comes first, so e0 heads
        // the list and e39 is the fortieth row.
        for (int i = 0; i < 55; ++i) {
            events.push_back(incident("e" + std::to_string(i), Severity::medium, 1min * (i + 1)));
        }
        StoreFixture fixture(events);
        FakeActions actions;
        PopoverView popover(fixture.store(), actions, fixture.clock());
        const QStringList ids = rowIDs(popover, u"otherEvents"_s);
        QCOMPARE(ids.size(), 40);
        QCOMPARE(ids.front(), u"e0"_s);
        QCOMPARE(ids.back(), u"e39"_s);
        auto* showAll = child<LinkButton>(popover, u"showAllFeed"_s);
        QVERIFY(shown(popover, u"showAllFeed"_s));
        // The link counts the hidden rows: 55 - 40 = 15.
        QCOMPARE(showAll->text(), u"15 more incidents — show all"_s);
        showAll->click();
        settle();
        QCOMPARE(rowIDs(popover, u"otherEvents"_s).size(), 55);
        QVERIFY(!shown(popover, u"showAllFeed"_s));
    }

    void rowsShareOneOpenRow() {
        StoreFixture fixture({incident("c", Severity::critical, 1h),
                              incident("a", Severity::high, 2h),
                              incident("b", Severity::medium, 3h)});
        FakeActions actions;
        PopoverView popover(fixture.store(), actions, fixture.clock());
        // expanded() holds at most one id. Opening b closes a, and clicking b again clears it to
        // nullopt.
        const auto open = [&](const QString& section, const std::string& id) {
            return row(popover, section, id)->isOpen();
        };

        clickRow(popover, u"otherEvents"_s, "a");
        QCOMPARE(popover.expanded(), std::optional<std::string>("a"));
        QVERIFY(open(u"otherEvents"_s, "a"));

        clickRow(popover, u"otherEvents"_s, "b");
        QVERIFY(open(u"otherEvents"_s, "b"));
        QVERIFY(!open(u"otherEvents"_s, "a"));

        clickRow(popover, u"otherEvents"_s, "b");
        QCOMPARE(popover.expanded(), std::nullopt);
        QVERIFY(!open(u"otherEvents"_s, "b"));

        // A pinned incident has a row in both lists; they open and close together.
        clickRow(popover, u"criticalSection"_s, "c");
        QVERIFY(open(u"criticalSection"_s, "c"));
        QVERIFY(open(u"otherEvents"_s, "c"));
    }

    void anOpenRowStaysOpenAcrossStoreChanges() {
        StoreFixture fixture(
            {incident("a", Severity::high, 1h), incident("b", Severity::medium, 2h)});
        FakeActions actions;
        PopoverView popover(fixture.store(), actions, fixture.clock());
        clickRow(popover, u"otherEvents"_s, "a");
        EventRow* opened = row(popover, u"otherEvents"_s, "a");
        // Also opens the score details inside the row, so that their state can be checked after
        // the store changes.
        opened->findChild<QToolButton*>(u"scoreDetailsToggle"_s)->click();

        // Dismissing b rebuilds the list. The same EventRow pointer afterwards shows that a's
        // widget was reused rather than recreated, which is why its open state and score details
        // survive.
        fixture.store().dismiss("b");
        settle();
        QCOMPARE(rowIDs(popover, u"otherEvents"_s), QStringList{u"a"_s});
        QCOMPARE(row(popover, u"otherEvents"_s, "a"), opened);
        QVERIFY(opened->isOpen());
        QVERIFY(opened->findChild<QWidget*>(u"scoreDetails"_s)->isVisibleTo(opened));
    }

    void historySearch_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        // Expected headlines appear in history order. The rows show that matching ignores case and
        // surrounding spaces, takes words in any order, and needs every word to match.
        const QString hospital = u"Ransomware hits Acme Hospital"_s;
        const QString vpn = u"Acme VPN flaw exploited"_s;
        const QString phishing = u"Phishing wave"_s;
        QTest::newRow("no query") << QString() << QStringList{hospital, vpn, phishing};
        QTest::newRow("spaces only") << u"   "_s << QStringList{hospital, vpn, phishing};
        QTest::newRow("one word, two incidents") << u"acme"_s << QStringList{hospital, vpn};
        QTest::newRow("headline word in capitals, summary word")
            << u"ACME records"_s << QStringList{hospital};
        QTest::newRow("trailing spaces") << u"acme records   "_s << QStringList{hospital};
        QTest::newRow("words in any order") << u"records acme"_s << QStringList{hospital};
        // Matches through the country name of the hospital's AU code, not through the code itself.
        QTest::newRow("country name") << u"australia"_s << QStringList{hospital};
        QTest::newRow("source and severity") << u"cisa critical"_s << QStringList{vpn};
        QTest::newRow("confirmation") << u"claimed"_s << QStringList{phishing};
        QTest::newRow("no match") << u"zebra"_s << QStringList();
        // One unmatched word empties the result, even though "acme" alone finds two incidents.
        QTest::newRow("one word missing") << u"acme zebra"_s << QStringList();
    }

    void historySearch() {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        CyberEvent hospital = historyIncident("h1", "Ransomware hits Acme Hospital",
                                              "Patient records stolen", Severity::high, {"Wire"});
        // The country is set only here, so only the hospital can match "australia".
        hospital.country = "AU";
        // With an empty summary, the VPN incident is found by "cisa critical" only through its
        // source and its severity.
        CyberEvent vpn =
            historyIncident("h2", "Acme VPN flaw exploited", "", Severity::critical, {"CISA"});
        CyberEvent phishing = historyIncident("h3", "Phishing wave", "Targets banks in Europe",
                                              Severity::medium, {"Mastodon"});
        // The confirmation state is searchable, which lets "claimed" find only the phishing
        // incident.
        phishing.confirmation = Confirmation::claimed;
        StoreFixture fixture({}, {hospital, vpn, phishing});
        FakeActions actions;
        PopoverView popover(fixture.store(), actions, fixture.clock());
        chooseTab(popover, 1);

        // keyClicks types one character at a time, and query() must equal the raw text, trailing
        // spaces included.
        QTest::keyClicks(child(popover, u"historySearch"_s), query);
        settle();
        QCOMPARE(popover.query(), query);
        QCOMPARE(historyHeadlines(popover), expected);
        // The empty label shows "No matches." only when history exists but nothing matches. The
        // next slot shows that an empty history keeps "No history yet."
        QCOMPARE(shown(popover, u"historyEmpty"_s), expected.isEmpty());
        if (expected.isEmpty()) {
            QCOMPARE(text(popover, u"historyEmpty"_s), u"No matches."_s);
        }
    }

    void theHistoryAsSearchedIsExportedToTheChosenFile() {
        StoreFixture fixture({},
                             {historyIncident("h1", "Acme breach", "", Severity::high, {"W"}),
                              historyIncident("h2", "Acme outage", "", Severity::low, {"W"}),
                              historyIncident("h3", "Phishing wave", "", Severity::low, {"W"})});
        FakeActions actions;
        PopoverView popover(fixture.store(), actions, fixture.clock());
        // The export button exists only on the history tab.
        QVERIFY(!shown(popover, u"exportButton"_s));
        chooseTab(popover, 1);
        QVERIFY(shown(popover, u"exportButton"_s));
        QVERIFY(!shown(popover, u"exportResult"_s));
        // setQuery sets the search without typing, and the export then writes only the two
        // incidents that match "acme".
        popover.setQuery(u"acme"_s);

        const TempDir dir;
        // fileToSave is the path the fake save dialog hands back. The file's extension decides the
        // format, as the JSON parse and the CSV header below show.
        actions.fileToSave = QString::fromStdString((dir.path() / "history.json").string());
        child<QPushButton>(popover, u"exportButton"_s)->click();
        // Both formats are offered in the save dialog, CSV first.
        QCOMPARE(actions.offeredFilters, QStringList({u"CSV (*.csv)"_s, u"JSON (*.json)"_s}));
        QCOMPARE(text(popover, u"exportResult"_s), u"Exported 2 incidents to history.json."_s);
        QVERIFY(shown(popover, u"exportResult"_s));
        const Json document = Json::parse(readFile(dir.path() / "history.json"));
        QCOMPARE(document["incidents"][0]["headline"].get<std::string>(),
                 std::string("Acme breach"));
        QCOMPARE(document["count"].get<int>(), 2);

        actions.fileToSave = QString::fromStdString((dir.path() / "history.csv").string());
        child<QPushButton>(popover, u"exportButton"_s)->click();
        QVERIFY(readFile(dir.path() / "history.csv").starts_with("id,severity,"));

        // Cancelling the dialog changes nothing.
        actions.fileToSave.reset();
        child<QPushButton>(popover, u"exportButton"_s)->click();
        QCOMPARE(text(popover, u"exportResult"_s), u"Exported 2 incidents to history.csv."_s);
    }

    void anEmptyHistoryIsEmptyWhateverTheQuery() {
        StoreFixture fixture;
        FakeActions actions;
        PopoverView popover(fixture.store(), actions, fixture.clock());
        chooseTab(popover, 1);
        QTest::keyClicks(child(popover, u"historySearch"_s), u"acme"_s);
        QCOMPARE(text(popover, u"historyEmpty"_s), u"No history yet."_s);
    }

    void theHistoryShowsAHundredIncidentsThenARowThatShowsTheRest() {
        std::vector<CyberEvent> history;
        // A hundred and fifty low incidents aged 1 to 150 hours. The first hundred are shown,
        // ending at h99, and the link counts 150 - 100 = 50.
        for (int i = 0; i < 150; ++i) {
            history.push_back(incident("h" + std::to_string(i), Severity::low, 1h * (i + 1)));
        }
        StoreFixture fixture({}, history);
        FakeActions actions;
        PopoverView popover(fixture.store(), actions, fixture.clock());
        chooseTab(popover, 1);
        const QStringList headlines = historyHeadlines(popover);
        QCOMPARE(headlines.size(), 100);
        QCOMPARE(headlines.back(), u"Incident h99"_s);
        auto* showAll = child<LinkButton>(popover, u"showAllHistory"_s);
        QCOMPARE(showAll->text(), u"50 more incidents — show all"_s);
        showAll->click();
        settle();
        QCOMPARE(historyHeadlines(popover).size(), 150);
        QVERIFY(!shown(popover, u"showAllHistory"_s));
    }

    void aDismissedIncidentIsRestoredFromItsHistoryRow() {
        CyberEvent dismissed = incident("d", Severity::critical, 1h);
        dismissed.dismissed = true;
        dismissed.dismissedAt = testNow() - 10min;
        const CyberEvent open = incident("o", Severity::high, 2h);
        // Both incidents are in the feed and in history, but only the dismissed one gets a restore
        // button in its history row.
        StoreFixture fixture({dismissed, open}, {dismissed, open});
        FakeActions actions;
        PopoverView popover(fixture.store(), actions, fixture.clock());
        chooseTab(popover, 1);
        const auto restoreButtons = [&] {
            return popover.findChildren<QPushButton*>(u"restoreButton"_s);
        };
        QCOMPARE(restoreButtons().size(), qsizetype(1));
        restoreButtons().front()->click();
        settle();
        // Restoring un-dismisses the critical incident, so it is pinned again and its restore
        // button goes away.
        QCOMPARE(fixture.store().pinnedCriticals().size(), 1u);
        QVERIFY(restoreButtons().isEmpty());
    }

    void historyDatesAreRelativeForADay() {
        // An age of 2 hours reads relative, and -1 hour lies in the future and reads "in 1 hr.".
        // At 72 hours the incident falls outside the day and shows a calendar date instead.
        StoreFixture fixture({}, {incident("recent", Severity::high, 2h),
                                  incident("future", Severity::medium, -1h),
                                  incident("old", Severity::low, 72h)});
        FakeActions actions;
        PopoverView popover(fixture.store(), actions, fixture.clock());
        chooseTab(popover, 1);
        QStringList meta;
        for (HistoryRow* row : popover.findChildren<HistoryRow*>()) {
            meta << row->findChild<QLabel*>(u"meta"_s)->text();
        }
        QCOMPARE(meta,
                 QStringList({u"High · 2 hr. ago"_s, u"Medium · in 1 hr."_s, u"Low · 26 Feb"_s}));
    }

    void aHistoryRowOpensOnlyWebLinks() {
        CyberEvent web = incident("web", Severity::low, 1h);
        CyberEvent script = incident("script", Severity::low, 2h);
        // A javascript: URL. Only the other row's link, from incident(), may reach actions.opened
        // when both rows are clicked.
        script.url = "javascript:alert(1)";
        StoreFixture fixture({}, {web, script});
        FakeActions actions;
        PopoverView popover(fixture.store(), actions, fixture.clock());
        chooseTab(popover, 1);
        for (HistoryRow* row : popover.findChildren<HistoryRow*>()) {
            row->click();
        }
        QCOMPARE(actions.opened, QStringList{u"https://news.example/web"_s});
    }

    void theSearchTextOutlivesTabSwitches() {
        StoreFixture fixture({}, {incident("a", Severity::low, 1h)});
        FakeActions actions;
        PopoverView popover(fixture.store(), actions, fixture.clock());
        chooseTab(popover, 1);
        // The clear button appears only while the search field holds text.
        QVERIFY(!shown(popover, u"clearSearchButton"_s));
        QTest::keyClicks(child(popover, u"historySearch"_s), u"zebra"_s);
        QVERIFY(shown(popover, u"clearSearchButton"_s));

        // Leaving history and returning keeps both the query and the field's text, and the filter
        // still hides every row.
        chooseTab(popover, 0);
        chooseTab(popover, 1);
        QCOMPARE(popover.query(), u"zebra"_s);
        QCOMPARE(child<QLineEdit>(popover, u"historySearch"_s)->text(), u"zebra"_s);
        QVERIFY(historyHeadlines(popover).isEmpty());

        // Clearing empties the query and the field, hides the button and shows the unfiltered
        // history again.
        child<SymbolButton>(popover, u"clearSearchButton"_s)->click();
        settle();
        QCOMPARE(popover.query(), QString());
        QCOMPARE(child<QLineEdit>(popover, u"historySearch"_s)->text(), QString());
        QVERIFY(!shown(popover, u"clearSearchButton"_s));
        QCOMPARE(historyHeadlines(popover), QStringList{u"Incident a"_s});
    }

    void aKeyboardAloneWalksReadsExpandsAndDismissesTheFeed() {
        StoreFixture fixture({incident("crit", Severity::critical, 1h),
                              incident("high", Severity::high, 2h),
                              incident("low", Severity::low, 3h)});
        FakeActions actions;
        PopoverView popover(fixture.store(), actions, fixture.clock());
        popover.show();
        QVERIFY(QTest::qWaitForWindowActive(&popover));

        // Tab walks top to bottom: the chosen tab (arrows pick the other, as in any exclusive
        // group), the feed's buttons, every row, then the footer.
        child<SegmentedControl>(popover, u"tabSwitch"_s)->button(0)->setFocus();
        QStringList order;
        for (int i = 0; i < 10; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focused = QApplication::focusWidget();
            // Focus inside a feed row lands on its summary line, whose parent is the EventRow, so
            // it is recorded as "row <id>". Other widgets are recorded by object name, or by
            // button text when unnamed, as the "Feed" tab is.
            const auto* row = qobject_cast<EventRow*>(focused->parentWidget());
            const auto* button = qobject_cast<QAbstractButton*>(focused);
            order << (row ? u"row "_s + QString::fromStdString(row->eventID())
                      : focused->objectName().isEmpty() ? button->text()
                                                        : focused->objectName());
        }
        // crit appears twice because it has rows in criticalSection and in otherEvents, with its
        // pinned row's dismissButton between them. The tenth Tab wraps to the Feed tab.
        QCOMPARE(order, QStringList({u"clearAllButton"_s, u"row crit"_s, u"dismissButton"_s,
                                     u"row crit"_s, u"row high"_s, u"row low"_s, u"refreshButton"_s,
                                     u"settingsButton"_s, u"quitButton"_s, u"Feed"_s}));

        // Up and Down move between rows; Enter opens and closes the focused one.
        QWidget* line = row(popover, u"otherEvents"_s, "high")->summaryLine();
        line->setFocus();
        QTest::keyClick(line, Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), row(popover, u"otherEvents"_s, "low")->summaryLine());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), line);
        // Return and Enter both toggle the focused row, so Return opens it and Enter closes it
        // again.
        QTest::keyClick(line, Qt::Key_Return);
        QCOMPARE(popover.expanded(), std::optional<std::string>("high"));
        QTest::keyClick(line, Qt::Key_Enter);
        QCOMPARE(popover.expanded(), std::nullopt);

        // Delete dismisses, and the focus goes on to the next incident.
        QTest::keyClick(line, Qt::Key_Delete);
        settle();
        QCOMPARE(rowIDs(popover, u"otherEvents"_s), QStringList({u"crit"_s, u"low"_s}));
        QCOMPARE(QApplication::focusWidget(), row(popover, u"otherEvents"_s, "low")->summaryLine());

        // A pinned incident is listed twice: its neighbour is never its own second row.
        QWidget* pinned = row(popover, u"criticalSection"_s, "crit")->summaryLine();
        pinned->setFocus();
        // Dismissing the pinned crit removes it from both lists, and focus skips its other row to
        // land on low.
        QTest::keyClick(pinned, Qt::Key_Delete);
        settle();
        QCOMPARE(rowIDs(popover, u"otherEvents"_s), QStringList{u"low"_s});
        QCOMPARE(QApplication::focusWidget(), row(popover, u"otherEvents"_s, "low")->summaryLine());

        // A dismissal by key can be undone, as "Clear all" can.
        QVERIFY(shown(popover, u"undoBar"_s));
        child<QPushButton>(popover, u"undoButton"_s)->click();
        settle();
        QVERIFY(rowIDs(popover, u"criticalSection"_s).contains(u"crit"_s));
        row(popover, u"otherEvents"_s, "low")->summaryLine()->setFocus();

        // Escape from any focused row hides the whole popover.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!popover.isVisible());
    }

    void theKeyboardReachesTheHistorySearchAndOpensRows() {
        StoreFixture fixture({},
                             {incident("a", Severity::low, 1h), incident("b", Severity::low, 2h)});
        FakeActions actions;
        PopoverView popover(fixture.store(), actions, fixture.clock());
        popover.show();
        QVERIFY(QTest::qWaitForWindowActive(&popover));
        auto* search = child<QLineEdit>(popover, u"historySearch"_s);

        // Switching to the history tab puts the focus straight into the search field.
        chooseTab(popover, 1);
        QCOMPARE(QApplication::focusWidget(), search);

        chooseTab(popover, 0);
        child<SegmentedControl>(popover, u"tabSwitch"_s)->button(0)->setFocus();
        // Ctrl+F on the feed tab switches to history and focuses the search, as the tab click
        // above did.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
        settle();
        QCOMPARE(popover.tab(), 1);
        QCOMPARE(QApplication::focusWidget(), search);

        // Tab goes from the search to the export button and then to the first history row. Down
        // moves between rows, and Return opens the focused row's link through FakeActions.
        QTest::keyClick(search, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), u"exportButton"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        const QList<HistoryRow*> rows = popover.findChildren<HistoryRow*>();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(QApplication::focusWidget(), rows[0]);
        QTest::keyClick(rows[0], Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), rows[1]);
        QTest::keyClick(rows[1], Qt::Key_Return);
        QCOMPARE(actions.opened, QStringList{u"https://news.example/b"_s});

        QTest::keyClick(search, Qt::Key_Escape);
        QVERIFY(!popover.isVisible());
    }

    void theHistoryFocusStaysOnItsIncidentWhenAScanLands() {
        StoreFixture fixture({},
                             {incident("a", Severity::low, 1h), incident("b", Severity::low, 2h),
                              incident("c", Severity::low, 3h)});
        FakeActions actions;
        PopoverView popover(fixture.store(), actions, fixture.clock());
        popover.show();
        QVERIFY(QTest::qWaitForWindowActive(&popover));
        chooseTab(popover, 1);
        const auto focusedHeadline = [] {
            auto* row = qobject_cast<HistoryRow*>(QApplication::focusWidget());
            return row ? row->findChild<QLabel*>(u"headline"_s)->text() : QString();
        };
        // Focuses the second row, b, so that a scan can be checked for keeping the focus on the
        // same incident rather than on the same position.
        popover.findChildren<HistoryRow*>()[1]->setFocus();
        QCOMPARE(focusedHeadline(), u"Incident b"_s);

        // scanNow runs a scan whose result replaces the history rows. The focus must still sit on
        // b's headline after the first settle().
        fixture.scanNow();
        settle();
        QCOMPARE(focusedHeadline(), u"Incident b"_s);
        // The new rows below show at the next turn of the event loop.
        settle();
        // Down then reaches c, which shows the rows below b are back after the second settle().
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(focusedHeadline(), u"Incident c"_s);
    }

    void footerButtonsReachTheApplication() {
        StoreFixture fixture;
        FakeActions actions;
        PopoverView popover(fixture.store(), actions, fixture.clock());
        child<LinkButton>(popover, u"settingsButton"_s)->click();
        child<LinkButton>(popover, u"quitButton"_s)->click();
        QCOMPARE(actions.settingsShown, 1);
        QCOMPARE(actions.quits, 1);
    }

    void remoteTextIsShownLiterally() {
        // Every remote text field carries markup: the source, headline, summary, why line,
        // breakdown line, floor and cap.
        CyberEvent event = incident("x", Severity::critical, 1h, {"<i>Wire</i>"});
        event.headline = "<img src=x>";
        event.summary = "<b>bold</b> body";
        event.breakdown.whyLine = "<u>why</u>";
        event.breakdown.lines = {{"<s>line</s>", 10}};
        event.breakdown.floors = {"<em>floor</em>"};
        event.breakdown.caps = {"<a href=x>cap</a>"};
        StoreFixture fixture({event}, {event});
        FakeActions actions;
        PopoverView popover(fixture.store(), actions, fixture.clock());
        // Opens the row and its score details so that the breakdown labels exist, then switches
        // tabs to build the history rows too.
        clickRow(popover, u"criticalSection"_s, "x");
        row(popover, u"criticalSection"_s, "x")
            ->findChild<QToolButton*>(u"scoreDetailsToggle"_s)
            ->click();
        chooseTab(popover, 1);

        const QStringList remote = {u"<img src=x>"_s,           u"<b>bold</b> body"_s,
                                    u"<i>Wire</i>"_s,           u"<u>why</u>"_s,
                                    u"<s>line</s>"_s,           u"Floor: <em>floor</em>"_s,
                                    u"Cap: <a href=x>cap</a>"_s};
        const QList<QLabel*> labels = popover.findChildren<QLabel*>();
        // Each remote string must appear literally in some label. Floors and caps are prefixed
        // with "Floor: " and "Cap: ".
        for (const QString& shownText : remote) {
            const bool found = std::any_of(labels.begin(), labels.end(), [&](QLabel* label) {
                return label->text().contains(shownText);
            });
            QVERIFY2(found, qPrintable(shownText));
        }
        // Every label whose text contains '<' must use PlainText, so Qt shows the markup as
        // characters instead of rendering it.
        for (QLabel* label : labels) {
            if (label->text().contains(u'<')) {
                QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->text()));
            }
        }
    }

    // A line says what went wrong with the events file: until the end of the session for a file
    // that did not load whole, until a save works for a failed save.
    void problemsWithTheEventsFileAreShownUntilPutRight() {
        StoreFixture fixture({incident("a", Severity::medium, 10min)});
        const std::filesystem::path file = fixture.store().eventsFile();
        const std::string whole = readFile(file);
        // Cuts the last ten bytes off the events file so that it ends early. After reopen the
        // store reads what it can, one record, and reports the damage.
        std::ofstream(file) << whole.substr(0, whole.size() - 10);
        fixture.reopen();
        EventStore& store = fixture.store();
        FakeActions actions;
        PopoverView popover(store, actions, fixture.clock());
        const QString damaged = QString::fromStdString(
            file.string() + " is damaged (the file ends early); 1 record could still be read.");
        QVERIFY(shown(popover, u"fileProblems"_s));
        QCOMPARE(text(popover, u"fileProblems"_s), damaged);

        // The first save after loading the damaged file keeps the damaged original aside, and the
        // note grows to say where.
        store.clearAll();
        settle();
        const QString kept =
            damaged + QString::fromStdString(" The original is kept as " + file.string() +
                                             ".unreadable-20260301T120000Z.");
        QCOMPARE(text(popover, u"fileProblems"_s), kept);

        // A directory in place of the file makes the next save fail, which adds a second line
        // under the damage note.
        std::filesystem::remove(file);
        std::filesystem::create_directories(file / "in-the-way");
        store.clearAll();
        settle();
        QCOMPARE(
            text(popover, u"fileProblems"_s),
            kept + u'\n' +
                QString::fromStdString("Could not save " + file.string() + ": Is a directory."));

        // Removing the directory lets the save work. That drops the failure line, while the damage
        // note stays for the rest of the session.
        std::filesystem::remove_all(file);
        store.clearAll();
        settle();
        QCOMPARE(text(popover, u"fileProblems"_s), kept);
    }

    void watchedAndSnoozedIncidentsAndWhatWentUpShowWhereTheUserLooks() {
        CyberEvent watched = incident("watched", Severity::high, 10min);
        // The watched incident gains a Watchlist line worth 15. Its seenScore keeps a copy with
        // medium severity and without that line, which is what the row later reports as having
        // gone up.
        watched.breakdown.lines.push_back({"Watchlist: Okta", 15});
        watched.seenScore = SeenScore{watched.breakdown, 1};
        watched.seenScore->breakdown.severity = Severity::medium;
        watched.seenScore->breakdown.lines.pop_back();
        CyberEvent plain = incident("plain", Severity::high, 20min);
        CyberEvent snoozed = incident("snoozed", Severity::medium, 30min);
        // Snoozed for three hours, so it stays out of the feed and is listed in the history tab's
        // snoozed section instead.
        snoozed.snoozedUntil = testNow() + 3h;
        Settings settings;
        settings.watchTerms = {"Okta"};
        StoreFixture fixture({watched, plain, snoozed}, {}, settings);
        FakeActions actions;
        PopoverView popover(fixture.store(), actions, fixture.clock());

        // Only the watched incident shows the badge, and the watched filter then narrows the feed
        // to it.
        QCOMPARE(rowIDs(popover, u"otherEvents"_s), QStringList({u"watched"_s, u"plain"_s}));
        QVERIFY(row(popover, u"otherEvents"_s, "watched")
                    ->findChild<QLabel*>(u"watchedBadge"_s)
                    ->isVisibleTo(&popover));
        QVERIFY(!row(popover, u"otherEvents"_s, "plain")
                     ->findChild<QLabel*>(u"watchedBadge"_s)
                     ->isVisibleTo(&popover));
        child<QPushButton>(popover, u"watchedFilter"_s)->click();
        settle();
        QCOMPARE(rowIDs(popover, u"otherEvents"_s), QStringList({u"watched"_s}));

        // Opened, the row says what went up; closed, it has been seen.
        clickRow(popover, u"otherEvents"_s, "watched");
        settle();
        // The change text names the old and new severity and each added breakdown line.
        QCOMPARE(text(popover, u"whatChanged"_s), u"Went up: Medium → High\n+ Watchlist: Okta"_s);
        clickRow(popover, u"otherEvents"_s, "watched");
        settle();
        // Closing the opened row clears seenScore, marking the rise as seen. at(0) is the watched
        // incident, the first event given to the fixture.
        QVERIFY(!fixture.store().events().at(0).seenScore);

        chooseTab(popover, 1);
        QVERIFY(shown(popover, u"snoozedSection"_s));
        QCOMPARE(text(popover, u"wakeTime"_s), u"wakes in 3 hr."_s);
        // Waking the snoozed incident empties the store's snoozed list and hides the section.
        child<LinkButton>(popover, u"wakeButton"_s)->click();
        settle();
        QVERIFY(!shown(popover, u"snoozedSection"_s));
        QVERIFY(fixture.store().snoozedEvents().empty());
    }
};

int main(int argc, char** argv) {
    return runViewTests<PopoverViewTest>(argc, argv);
}

#include "PopoverViewTest.moc"
