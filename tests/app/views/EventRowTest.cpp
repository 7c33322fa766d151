/*
 * Builds single event rows over a store fixture and a FakeActions sink and checks what they show.
 * The tests cover the source list, time and confirmation, the score breakdown, which optional
 * detail parts appear, and the SSVC card. They also cover clicks, dismissal, updates and closing.
 * Details such as the SSVC card are absent until setOpen opens the row and are removed after it
 * closes. FakeActions records the links a button asks to open, so a test can compare them. The
 * last test covers LineLimitedLabel's line count for a given width.
 */
#include "views/EventRow.hpp"
#include "ViewTestSupport.hpp"
#include "views/ClickableArea.hpp"
#include "views/LineLimitedLabel.hpp"
#include "views/LinkButton.hpp"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

using namespace korvane;
using namespace korvane::test;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// The texts of the labels under widget, in layout order.
QStringList labelTexts(QWidget* widget) {
    QStringList texts;
    for (QLabel* label : widget->findChildren<QLabel*>()) {
        texts << label->text();
    }
    return texts;
}

} // namespace

class EventRowTest : public QObject {
    Q_OBJECT

private slots:
    void sourcesText_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("expected");
        // No sources leaves the label in place with empty text.
        QTest::newRow("none") << QStringList() << QString();
        QTest::newRow("one") << QStringList{u"CISA"_s} << QStringLiteral("CISA");
        QTest::newRow("two") << QStringList{u"CISA"_s, u"NVD"_s} << QStringLiteral("CISA, NVD");
        // Past two names the text keeps the first two and counts the rest: three give +1 and four
        // give +2.
        QTest::newRow("three") << QStringList{u"A"_s, u"B"_s, u"C"_s} << QStringLiteral("A, B +1");
        QTest::newRow("four") << QStringList{u"A"_s, u"B"_s, u"C"_s, u"D"_s}
                              << QStringLiteral("A, B +2");
    }

    void sourcesText() {
        QFETCH(QStringList, names);
        QFETCH(QString, expected);
        StoreFixture fixture;
        FakeActions actions;
        std::vector<std::string> sourceNames;
        for (const QString& name : names) {
            sourceNames.push_back(name.toStdString());
        }
        EventRow row(incident("a", Severity::low, 1h, sourceNames), false, fixture.store(), actions,
                     fixture.clock());
        QCOMPARE(row.findChild<QLabel*>(QStringLiteral("sources"))->text(), expected);
    }

    void summaryLineShowsTimeAndConfirmation() {
        StoreFixture fixture;
        FakeActions actions;
        CyberEvent event = incident("a", Severity::medium, 2h);
        event.confirmation = Confirmation::claimed;
        EventRow row(event, false, fixture.store(), actions, fixture.clock());
        // The incident's third argument is an age on the fixture clock, so 2h shows as 2 hr. ago.
        QCOMPARE(row.findChild<QLabel*>(QStringLiteral("time"))->text(),
                 QStringLiteral("2 hr. ago"));
        QCOMPARE(row.findChild<QLabel*>(QStringLiteral("confirmation"))->text(),
                 QStringLiteral("Claimed"));
        QCOMPARE(row.findChild<QLabel*>(QStringLiteral("headline"))->text(),
                 QStringLiteral("Incident a"));
    }

    void scoreDetailsListEveryPartFormatted() {
        StoreFixture fixture;
        FakeActions actions;
        CyberEvent event = incident("a", Severity::high, 1h);
        // Line values are rounded to whole numbers with a sign: 12.6 shows +13, -3.2 shows -3 and
        // 0 shows +0.
        event.breakdown.lines = {{"Ransomware", 40}, {"Bank", 12.6}, {"Hedged", -3.2}, {"Epss", 0}};
        event.breakdown.confirmationMultiplier = 1.0;
        event.breakdown.geoMultiplier = 1.25;
        event.breakdown.floors = {"Bank breach"};
        // The floor is shown as Raised to 60.5, the High threshold. The cap naming (max High)
        // becomes Capped at 79.9, just under Critical's 80, without its parenthesis. The other cap
        // keeps its plain text.
        event.breakdown.caps = {"Research report", "Claim only (max High)"};
        event.breakdown.total = 71.6;
        EventRow row(event, false, fixture.store(), actions, fixture.clock());
        // Opening builds the details, but the score part stays hidden until its toggle is clicked.
        row.setOpen(true, false);

        QWidget* details = row.findChild<QWidget*>(QStringLiteral("scoreDetails"));
        QVERIFY(details);
        QVERIFY(details->isHidden());
        row.findChild<QToolButton*>(QStringLiteral("scoreDetailsToggle"))->click();
        QVERIFY(!details->isHidden());
        // Expected order: each line's name then value, the multipliers to two decimals, floors,
        // caps, the total and the thresholds.
        QCOMPARE(labelTexts(details),
                 QStringList({u"Ransomware"_s, u"+40"_s, u"Bank"_s, u"+13"_s, u"Hedged"_s, u"-3"_s,
                              u"Epss"_s, u"+0"_s, u"Confirmation ×1.00, region ×1.25"_s,
                              u"Raised to 60.5: Bank breach"_s, u"Cap: Research report"_s,
                              u"Capped at 79.9: Claim only"_s, u"Total 71.6"_s,
                              u"Medium from 35 · High from 60.5 · Critical from 80"_s}));
    }

    void emptyBreakdownShowsMultipliersTotalAndThresholds() {
        StoreFixture fixture;
        FakeActions actions;
        EventRow row(incident("a", Severity::low, 1h), false, fixture.store(), actions,
                     fixture.clock());
        row.setOpen(true, false);
        // With no lines, floors or caps, only the multipliers, the total (0) and the thresholds
        // remain.
        QCOMPARE(labelTexts(row.findChild<QWidget*>(QStringLiteral("scoreDetails"))),
                 QStringList({u"Confirmation ×1.00, region ×1.00"_s, u"Total 0"_s,
                              u"Medium from 35 · High from 60.5 · Critical from 80"_s}));
    }

    void detailsLeaveOutEmptyParts_data() {
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("whyLine");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("openArticle");
        QTest::newRow("all present")
            << u"Body"_s << u"bank, home country"_s << u"https://news.example/a"_s << true;
        QTest::newRow("nothing to show") << QString() << QString() << QString() << false;
        QTest::newRow("plain http") << QString() << QString() << u"http://news.example/a"_s << true;
        // Only http and https links get an Open article button; javascript:, file: and scheme-less
        // URLs get none.
        QTest::newRow("not a web link")
            << QString() << QString() << u"javascript:alert(1)"_s << false;
        QTest::newRow("local file") << QString() << QString() << u"file:///etc/passwd"_s << false;
        QTest::newRow("no scheme") << QString() << QString() << u"news.example/a"_s << false;
    }

    void detailsLeaveOutEmptyParts() {
        QFETCH(QString, summary);
        QFETCH(QString, whyLine);
        QFETCH(QString, url);
        QFETCH(bool, openArticle);
        StoreFixture fixture;
        FakeActions actions;
        CyberEvent event = incident("a", Severity::high, 1h);
        event.summary = summary.toStdString();
        event.breakdown.whyLine = whyLine.toStdString();
        event.url = url.toStdString();
        EventRow row(event, false, fixture.store(), actions, fixture.clock());
        row.setOpen(true, false);

        auto* summaryText = row.findChild<QLabel*>(QStringLiteral("summaryText"));
        // Each optional part is only created when its text is non-empty, so otherwise the lookup
        // returns nullptr.
        QCOMPARE(summaryText != nullptr, !summary.isEmpty());
        auto* why = row.findChild<QLabel*>(QStringLiteral("whyLine"));
        QCOMPARE(why != nullptr, !whyLine.isEmpty());
        if (why) {
            QCOMPARE(why->text(), QStringLiteral("Why rated High: ") + whyLine);
        }
        auto* open = row.findChild<LinkButton*>(QStringLiteral("openArticle"));
        QCOMPARE(open != nullptr, openArticle);
        if (open) {
            // Clicking hands the URL unchanged to the actions, which record it.
            open->click();
            QCOMPARE(actions.opened, QStringList{url});
        }
    }

    void ssvcCardShowsEachDecisionMostUrgentFirst() {
        StoreFixture fixture;
        FakeActions actions;
        CyberEvent event = incident("a", Severity::critical, 1h);
        const auto cveItem = [](const std::string& cve, const std::string& ssvc) {
            RawItem item;
            item.id = "kev:" + cve;
            // The ssvc field holds three comma-separated values. Below, active with yes and total
            // gives Act, and none with yes and total gives Track.
            item.meta = {{"cve", cve}, {"ssvc", ssvc}, {"ssvcTime", "2026-07-20T04:00:00Z"}};
            item.deriveFacts();
            return item;
        };
        // The less urgent item is listed first, so the card must reorder them: Act comes before
        // Track although its item is second.
        event.sources = {cveItem("CVE-2026-0002", "none,yes,total"),
                         cveItem("CVE-2026-0001", "active,yes,total")};
        EventRow row(event, false, fixture.store(), actions, fixture.clock());
        // The card is only built when the row opens.
        QVERIFY(!row.findChild<QWidget*>(u"ssvcCard"_s));
        row.setOpen(true, false);

        const QList<QLabel*> pills = row.findChildren<QLabel*>(u"ssvcDecision"_s);
        QCOMPARE(pills.size(), 2);
        QCOMPARE(pills[0]->text(), u"Act"_s);
        QCOMPARE(pills[0]->accessibleName(), u"CISA decision: Act"_s);
        QCOMPARE(pills[1]->text(), u"Track"_s);
        const QStringList texts = labelTexts(row.findChild<QWidget*>(u"ssvcCard"_s));
        QVERIFY(texts.contains(u"Exploited in the wild · Automatable · Total technical impact"_s));
        QVERIFY(texts.contains(u"Decided by CISA on 2026-07-20"_s));
        // The first record link belongs to the most urgent decision and opens that CVE's record
        // page.
        row.findChildren<LinkButton*>(u"ssvcRecordLink"_s).front()->click();
        QCOMPARE(actions.opened, QStringList{u"https://www.cve.org/CVERecord?id=CVE-2026-0001"_s});
    }

    void clickingTheSummaryReportsTheIncident() {
        StoreFixture fixture;
        FakeActions actions;
        EventRow row(incident("a", Severity::high, 1h), false, fixture.store(), actions,
                     fixture.clock());
        QSignalSpy clicked(&row, &EventRow::clicked);
        // A click on the summary line emits clicked with the event id. A row built with false as
        // its second argument has no dismiss button.
        row.findChild<ClickableArea*>(QStringLiteral("summaryLine"))->click();
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked.at(0).at(0).toString(), QStringLiteral("a"));
        QVERIFY(!row.findChild<QPushButton*>(QStringLiteral("dismissButton")));
    }

    void dismissTakesItsOwnClick() {
        StoreFixture fixture({incident("c", Severity::critical, 1h)});
        FakeActions actions;
        // The row is built from the store's own copy and with true, which adds the dismiss button.
        EventRow row(fixture.store().events()[0], true, fixture.store(), actions, fixture.clock());
        row.resize(360, 80);
        row.show();
        // The row is shown and exposed so the mouse click reaches a visible widget.
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        QSignalSpy clicked(&row, &EventRow::clicked);
        QTest::mouseClick(row.findChild<QPushButton*>(QStringLiteral("dismissButton")),
                          Qt::LeftButton);
        QVERIFY(fixture.store().events()[0].dismissed);
        // The dismiss click changes the stored event but is not also reported as a row click.
        QCOMPARE(clicked.size(), 0);
    }

    void aNewerCopyKeepsScoreDetailsOpen() {
        StoreFixture fixture;
        FakeActions actions;
        CyberEvent event = incident("a", Severity::high, 1h);
        EventRow row(event, false, fixture.store(), actions, fixture.clock());
        row.setOpen(true, false);
        row.findChild<QToolButton*>(QStringLiteral("scoreDetailsToggle"))->click();

        event.breakdown.total = 65;
        event.headline = "Updated headline";
        // setEvent with a changed copy updates the headline and the score in place. After
        // settle(), the row and its opened score details must still be open.
        row.setEvent(event);
        settle();
        QVERIFY(row.isOpen());
        QCOMPARE(row.findChild<QLabel*>(QStringLiteral("headline"))->text(),
                 QStringLiteral("Updated headline"));
        QWidget* details = row.findChild<QWidget*>(QStringLiteral("scoreDetails"));
        QVERIFY(!details->isHidden());
        QVERIFY(labelTexts(details).contains(QStringLiteral("Total 65")));
    }

    void closingAnimatesAndRemovesTheDetails() {
        StoreFixture fixture;
        FakeActions actions;
        EventRow row(incident("a", Severity::high, 1h), false, fixture.store(), actions,
                     fixture.clock());
        // With true as the second argument, isOpen changes at once, but the details widget only
        // goes away later, hence QTRY_VERIFY.
        row.setOpen(true, true);
        QVERIFY(row.isOpen());
        row.setOpen(false, true);
        QVERIFY(!row.isOpen());
        QTRY_VERIFY(!row.findChild<QWidget*>(QStringLiteral("details")));
    }

    // Headlines keep their lines per width; a new text or font lays them out again.
    void aLineLimitedLabelFollowsItsTextAndFont() {
        QFont small;
        small.setPixelSize(12);
        LineLimitedLabel label(QStringLiteral("alpha beta"), 3, small);
        // The width is four pixels more than the two words, so they fit on one line and any
        // further word must wrap.
        const int width = label.fontMetrics().horizontalAdvance(QStringLiteral("alpha beta")) + 4;
        const int smallLine = label.fontMetrics().lineSpacing();
        QCOMPARE(label.heightForWidth(width), smallLine);

        label.setText(QStringLiteral("alpha beta alpha"));
        // A new text is laid out again: the added word wraps to a second line.
        QCOMPARE(label.heightForWidth(width), 2 * smallLine);

        label.setText(QStringLiteral("alpha beta"));
        QFont large;
        large.setPixelSize(24);
        label.setFont(large);
        // In the 24-pixel font the same two words no longer fit the width measured at 12 pixels,
        // so they take two lines of the new spacing.
        QCOMPARE(label.heightForWidth(width), 2 * label.fontMetrics().lineSpacing());
    }
};

int main(int argc, char** argv) {
    return runViewTests<EventRowTest>(argc, argv);
}

#include "EventRowTest.moc"
