/*
 * Drives the settings window through its widgets, which are found by object name, and checks what
 * each control writes into the store's settings, how many edits the fake actions counted and what
 * the labels show. Each test builds a Window helper that owns a store fixture, fake actions, a
 * forwarder and the window itself. Tests act by clicks, key presses or emitted signals, and call
 * settle() before reading rows that a change or a scan rebuilds. Data-driven tests pair a _data
 * method that adds rows with a body that reads them through QFETCH.
 */
#include "views/SettingsWindow.hpp"
#include "ViewTestSupport.hpp"
#include "fetch/OPML.hpp"
#include "forward/Forwarder.hpp"
#include "model/SettingsIO.hpp"
#include "views/ColorDot.hpp"
#include "views/CountryPicker.hpp"
#include "views/FeedsTab.hpp"
#include "views/LineLimitedLabel.hpp"
#include "views/SegmentedControl.hpp"
#include "views/Stepper.hpp"
#include "views/SymbolButton.hpp"
#include "views/ViewStyle.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

using namespace korvane;
using namespace korvane::test;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// A window over a store and a forwarder with the given settings, and the actions it called.
struct Window {
    // The members are built in declaration order: fixture, actions, forwarder, window. The fixture
    // takes two empty arguments plus the settings. The forwarder shares the fixture's folder,
    // executor and clock, and the window is given the store, forwarder, actions and clock, so each
    // of these exists before the window does.
    explicit Window(const Settings& settings = Settings())
        : fixture({}, {}, settings)
        , forwarder(fixture.folder(), fixture.executor(), fixture.clock())
        , window(fixture.store(), forwarder, actions, fixture.clock()) {}

    // Reads back from the store rather than from the window, so a test sees what the window
    // actually wrote. The reference stays valid only while the fixture lives.
    const Settings& settings() { return fixture.store().settings(); }

    // Declaration order is construction order. Keeping the window last means it is destroyed
    // first, before the objects it was handed.
    StoreFixture fixture;
    FakeActions actions;
    Forwarder forwarder;
    SettingsWindow window;
};

// Converts a QStringList to std::vector<std::string> and keeps the order, so it can be compared
// with Settings fields. For example, {GB, FR} becomes {"GB", "FR"}.
std::vector<std::string> strings(const QStringList& list) {
    std::vector<std::string> result;
    for (const QString& item : list) {
        result.push_back(item.toStdString());
    }
    return result;
}

// Returns the text of the address label of each feedRow, in the order findChildren gives. Every
// feedRow must contain a QLabel named address.
QStringList feedRows(QWidget& window) {
    QStringList addresses;
    for (QWidget* row : window.findChildren<QWidget*>(u"feedRow"_s)) {
        addresses << row->findChild<QLabel*>(u"address"_s)->text();
    }
    return addresses;
}

// Returns the sourceRow whose sourceID property equals id, or nullptr when no row matches. The
// switched-off-source test checks for that null.
QWidget* sourceRow(QWidget& window, const QString& id) {
    for (QWidget* row : window.findChildren<QWidget*>(u"sourceRow"_s)) {
        if (row->property("sourceID").toString() == id) {
            return row;
        }
    }
    return nullptr;
}

// Error text: red, in a shade that reads on the window.
bool isReadableRed(const QColor& color) {
    // The hue test needs red to be more than twice both green and blue. For example, (200, 40, 40)
    // passes because 200 > 80. The contrast ratio against the palette's Window colour must also be
    // at least 4.5.
    return color.red() > 2 * color.green() && color.red() > 2 * color.blue() &&
           ViewStyle::contrast(color, QApplication::palette().color(QPalette::Window)) >= 4.5;
}

// Fields go in order: id, display name, ok flag, optional error, optional fetch time, item count.
// A missing fetch time stands for a source that was never fetched.
SourceStatus status(const std::string& id, const std::string& name, bool ok,
                    std::optional<std::string> error, std::optional<TimePoint> fetched,
                    long long items) {
    return {id, name, ok, std::move(error), fetched, items};
}

} // namespace

// Each private slot is one test, and runViewTests runs them from main.
class SettingsWindowTest : public QObject {
    Q_OBJECT

private slots:
    // The window opens at a fixed 560 by 480, with exactly six tabs in the listed order.
    void hasSixTabsInOrder() {
        Window w;
        QCOMPARE(w.window.size(), QSize(560, 480));
        QTabWidget* tabs = w.window.tabs();
        QStringList labels;
        for (int i = 0; i < tabs->count(); ++i) {
            labels << tabs->tabText(i);
        }
        QCOMPARE(labels, QStringList({u"General"_s, u"Sources"_s, u"Extra feeds"_s, u"Watchlist"_s,
                                      u"Forwarding"_s, u"About"_s}));
        // An icon on every tab, from the theme or bundled, drawn at the screen's own density.
        for (int i = 0; i < tabs->count(); ++i) {
            for (const qreal ratio : {1.0, 1.5, 2.0}) {
                const QPixmap icon = tabs->tabIcon(i).pixmap(QSize(16, 16), ratio);
                // The icon is asked for at 16 by 16 logical pixels, so at ratio 1.5 it must come
                // back as a 24 by 24 device pixmap, and at 2.0 as 32 by 32.
                QCOMPARE(icon.size(), QSize(16, 16) * ratio);
                QVERIFY(!icon.toImage().isNull());
            }
        }
    }

    // Escape is sent to a checkbox inside the window, not to the window, so closing must work
    // while a control has the focus.
    void escapeClosesTheWindow() {
        Window w;
        w.window.show();
        // Waits until the window is really on screen, so that isVisible() being false afterwards
        // means it was closed and not that it never appeared.
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QTest::keyClick(w.window.findChild<QCheckBox*>(u"notifyHigh"_s), Qt::Key_Escape);
        QVERIFY(!w.window.isVisible());
    }

    // The home country's own watch switch is hidden: AU starts as home, so watch_AU is hidden.
    void aNewHomeCountryLeavesTheWatchList() {
        Settings settings;
        settings.homeCountry = "AU";
        settings.alsoWatch = {"JP"};
        Window w(settings);
        QVERIFY(child(w.window, u"watch_AU"_s)->isHidden());

        auto* picker = child<CountryPicker>(w.window, u"homeCountry"_s);
        // findData gives the index of the item whose data is "JP".
        const int japan = picker->findData(u"JP"_s);
        picker->setCurrentIndex(japan);
        // setCurrentIndex alone does not emit activated, which only fires on user interaction. The
        // signal is emitted by hand so the window reacts as it would to a real choice.
        emit picker->activated(japan);

        QCOMPARE(w.settings().homeCountry, std::string("JP"));
        QVERIFY(child(w.window, u"watch_JP"_s)->isHidden());
        QVERIFY(!child(w.window, u"watch_AU"_s)->isHidden());
        // The watch list is left as it was, even though JP is now the home country. Only the
        // visibility of the switches changes, and the change counts as one edit.
        QCOMPARE(w.settings().alsoWatch, std::vector<std::string>{"JP"});
        QCOMPARE(w.actions.edits, 1);
    }

    // The starting list holds NZ twice. Its switch is checked, and clicking it off removes every
    // copy: {NZ, GB, NZ} becomes {GB}. Switching FR on then appends it at the end, giving {GB,
    // FR}, with one edit per click.
    void watchSwitchesEditTheList() {
        Settings settings;
        settings.homeCountry = "AU";
        settings.alsoWatch = {"NZ", "GB", "NZ"};
        Window w(settings);
        auto* newZealand = child<QCheckBox>(w.window, u"watch_NZ"_s);
        QVERIFY(newZealand->isChecked());
        QVERIFY(!child<QCheckBox>(w.window, u"watch_FR"_s)->isChecked());

        newZealand->click();
        QCOMPARE(w.settings().alsoWatch, std::vector<std::string>{"GB"});
        child<QCheckBox>(w.window, u"watch_FR"_s)->click();
        QCOMPARE(w.settings().alsoWatch, strings({u"GB"_s, u"FR"_s}));
        QCOMPARE(w.actions.edits, 2);
    }

    // Each row gives a stepper, a starting value and either a signed count of arrow presses or
    // typed text. The reminder runs from 5 to 720 and the scan from 5 to 240, both in steps of 5.
    // For example, 710 plus three steps would be 725 and clamps to 720. 15 minus four steps would
    // be -5 and clamps to 5. Typed 43 goes to 45 because it lies 2 from 45 but 3 from 40.
    void intervals_data() {
        QTest::addColumn<QString>("stepper");
        QTest::addColumn<long long>("start");
        QTest::addColumn<int>("steps"); // arrow steps; 0 types `typed` instead
        QTest::addColumn<QString>("typed");
        QTest::addColumn<long long>("expected");
        QTest::addColumn<QString>("text");
        QTest::newRow("reminder up one step") << u"reminderStepper"_s << 60LL << 1 << QString()
                                              << 65LL << u"Critical reminder every 65 min"_s;
        QTest::newRow("reminder stops at 720") << u"reminderStepper"_s << 710LL << 3 << QString()
                                               << 720LL << u"Critical reminder every 720 min"_s;
        QTest::newRow("reminder stops at 5") << u"reminderStepper"_s << 15LL << -4 << QString()
                                             << 5LL << u"Critical reminder every 5 min"_s;
        QTest::newRow("scan up one step")
            << u"scanStepper"_s << 15LL << 1 << QString() << 20LL << u"Scan every 20 min"_s;
        QTest::newRow("scan stops at 240")
            << u"scanStepper"_s << 235LL << 2 << QString() << 240LL << u"Scan every 240 min"_s;
        QTest::newRow("scan stops at 5")
            << u"scanStepper"_s << 5LL << -1 << QString() << 5LL << u"Scan every 5 min"_s;
        // 60 to 720 is typed, not 132 clicks.
        QTest::newRow("reminder typed") << u"reminderStepper"_s << 60LL << 0 << u"720"_s << 720LL
                                        << u"Critical reminder every 720 min"_s;
        QTest::newRow("typed between steps goes to the nearest")
            << u"scanStepper"_s << 15LL << 0 << u"43"_s << 45LL << u"Scan every 45 min"_s;
    }

    void intervals() {
        QFETCH(QString, stepper);
        QFETCH(long long, start);
        QFETCH(int, steps);
        QFETCH(QString, typed);
        QFETCH(long long, expected);
        QFETCH(QString, text);
        Settings settings;
        // Both intervals get the same start, so whichever stepper the row names begins at start.
        settings.criticalReminderMinutes = start;
        settings.scanIntervalMinutes = start;
        Window w(settings);
        auto* control = child<Stepper>(w.window, stepper);
        QSpinBox* spin = control->spinBox();
        // With no typed text, a positive count presses Up and a negative count presses Down.
        // Otherwise the whole value is selected, replaced by typing, and committed with Return.
        if (typed.isEmpty()) {
            for (int i = 0; i < std::abs(steps); ++i) {
                QTest::keyClick(spin, steps > 0 ? Qt::Key_Up : Qt::Key_Down);
            }
        } else {
            spin->selectAll();
            QTest::keyClicks(spin, typed);
            QTest::keyClick(spin, Qt::Key_Return);
        }
        const Settings& now = w.settings();
        // The stepper's name picks which settings field it must have written.
        QCOMPARE(stepper == u"scanStepper"_s ? now.scanIntervalMinutes
                                             : now.criticalReminderMinutes,
                 expected);
        QCOMPARE(control->text(), text);
        QCOMPARE(spin->value(), int(expected));
        // The accessible name must match the visible text, so screen readers hear the same
        // sentence.
        QCOMPARE(spin->accessibleName(), text);
        // An edit is counted only when the value really changed. The "scan stops at 5" row starts
        // and ends at 5, so it expects no edit.
        QCOMPARE(w.actions.edits > 0, expected != start);
    }

    // Default settings start on segment 0. Button 2 sets dark and button 1 sets light.
    void appearanceAndAlertSwitches() {
        Settings settings;
        Window w(settings);
        auto* appearance = child<SegmentedControl>(w.window, u"appearance"_s);
        QCOMPARE(appearance->current(), 0);
        appearance->button(2)->click();
        QCOMPARE(w.settings().appearance, Settings::Appearance::dark);
        appearance->button(1)->click();
        QCOMPARE(w.settings().appearance, Settings::Appearance::light);

        child<QCheckBox>(w.window, u"soundOnCritical"_s)->click();
        child<QCheckBox>(w.window, u"notifyHigh"_s)->click();
        child<QCheckBox>(w.window, u"symbolicIcon"_s)->click();
        // One click each flips the defaults: sound on critical and high-severity notification
        // start on, and the symbolic icon starts off.
        QVERIFY(!w.settings().soundOnCritical);
        QVERIFY(!w.settings().notifyHigh);
        QVERIFY(w.settings().symbolicIcon);
        // Five edits: two appearance clicks plus three switch clicks.
        QCOMPARE(w.actions.edits, 5);
    }

    // A default window has start at login switched on and no error shown.
    void aLoginErrorStaysUntilRegistrationWorks() {
        Window w;
        auto* toggle = child<QCheckBox>(w.window, u"startAtLogin"_s);
        auto* error = child<QLabel>(w.window, u"loginError"_s);
        QVERIFY(toggle->isChecked());
        QVERIFY(error->isHidden());

        // A set loginResult makes the fake registration fail with that message. The first click
        // therefore records a request for false and shows that message.
        w.actions.loginResult = u"No autostart folder"_s;
        toggle->click();
        QCOMPARE(w.actions.loginCalls, std::vector<bool>{false});
        QVERIFY(!w.settings().startAtLogin); // the requested value, even though it failed
        QVERIFY(!error->isHidden());
        QCOMPARE(error->text(), u"No autostart folder"_s);
        QVERIFY(isReadableRed(error->palette().color(QPalette::WindowText)));

        // Clearing loginResult lets the next registration succeed. The click asks for true, and
        // only then is the error hidden.
        w.actions.loginResult.reset();
        toggle->click();
        QCOMPARE(w.actions.loginCalls, std::vector<bool>({false, true}));
        QVERIFY(w.settings().startAtLogin);
        QVERIFY(error->isHidden());
    }

    // The settings change through the store, not through the window. Every control follows the
    // change, yet no edit is counted, because the window's own refresh is not a user edit.
    void controlsFollowChangesMadeElsewhere() {
        Window w;
        w.fixture.store().updateSettings([](Settings& s) {
            s.scanIntervalMinutes = 45;
            s.notifyHigh = false;
            s.extraFeeds = {"https://feeds.example/a.xml"};
        });
        settle();
        QCOMPARE(child<Stepper>(w.window, u"scanStepper"_s)->text(), u"Scan every 45 min"_s);
        QVERIFY(!child<QCheckBox>(w.window, u"notifyHigh"_s)->isChecked());
        QCOMPARE(feedRows(w.window), QStringList{u"https://feeds.example/a.xml"_s});
        QCOMPARE(w.actions.edits, 0);
    }

    // Until a scan has run, the Sources tab shows only the noScan label and no source rows.
    void sourcesBeforeTheFirstScan() {
        Window w;
        QVERIFY(!child(w.window, u"noScan"_s)->isHidden());
        QCOMPARE(child<QLabel>(w.window, u"noScan"_s)->text(), u"No scan has completed yet."_s);
        QVERIFY(w.window.findChildren<QWidget*>(u"sourceRow"_s).isEmpty());
    }

    // The five statuses cover a healthy source with a note, a healthy source, a source failing
    // with markup-like text, a source failing without a message, and a source never fetched.
    void sourcesShowHealthAndCounts() {
        Window w;
        const TimePoint fiveMinutesAgo = testNow() - 5min;
        SourceStatus cut = status("big", "Big Feed", true, std::nullopt, fiveMinutesAgo, 500);
        cut.note = "kept the newest 500 of 95,000 items";
        w.fixture.scan.statuses = {
            cut,
            status("cisa", "CISA KEV", true, std::nullopt, fiveMinutesAgo, 12),
            status("nvd", "<b>NVD</b>", false, "<i>Timed out after 20s</i>", fiveMinutesAgo, 0),
            status("hibp", "HIBP", false, std::nullopt, fiveMinutesAgo, 0),
            status("new", "Not fetched", true, std::nullopt, std::nullopt, 0),
        };
        w.fixture.scanNow();
        settle();
        QVERIFY(child(w.window, u"noScan"_s)->isHidden());

        QWidget* cisa = sourceRow(w.window, u"cisa"_s);
        QCOMPARE(child<ColorDot>(*cisa, u"health"_s)->color(), ViewStyle::green());
        // The detail line reads "count items · age". The big source's note is added after one more
        // separator.
        QCOMPARE(child<QLabel>(*cisa, u"detail"_s)->text(), u"12 items · 5 min. ago"_s);
        QCOMPARE(child<QLabel>(*sourceRow(w.window, u"big"_s), u"detail"_s)->text(),
                 u"500 items · 5 min. ago · kept the newest 500 of 95,000 items"_s);

        QWidget* nvd = sourceRow(w.window, u"nvd"_s);
        QCOMPARE(child<ColorDot>(*nvd, u"health"_s)->color(), ViewStyle::red());
        auto* name = child<QLabel>(*nvd, u"name"_s);
        auto* error = child<QLabel>(*nvd, u"error"_s);
        QCOMPARE(name->text(), u"<b>NVD</b>"_s);
        // Name and error are set as plain text, so "<b>NVD</b>" shows its tags literally instead
        // of being rendered.
        QCOMPARE(name->textFormat(), Qt::PlainText);
        QCOMPARE(error->text(), u"<i>Timed out after 20s</i>"_s);
        QCOMPARE(error->textFormat(), Qt::PlainText);
        QVERIFY(isReadableRed(error->palette().color(QPalette::WindowText)));
        // A failing source says since when it has failed.
        QCOMPARE(child<QLabel>(*nvd, u"detail"_s)->text(), u"Never succeeded"_s);

        // Failed without a message: the count is shown instead.
        QCOMPARE(child<QLabel>(*sourceRow(w.window, u"hibp"_s), u"detail"_s)->text(),
                 u"0 items · 5 min. ago"_s);
        QWidget* fresh = sourceRow(w.window, u"new"_s);
        // A source with no fetch time gets a row with neither a detail nor an error label.
        QVERIFY(!fresh->findChild<QLabel*>(u"detail"_s) && !fresh->findChild<QLabel*>(u"error"_s));
    }

    // Both sources are healthy, so only the switch is under test.
    void aSourceSwitchWritesItsIdOnce() {
        Window w;
        w.fixture.scan.statuses = {
            status("cisa", "CISA KEV", true, std::nullopt, testNow(), 1),
            status("nvd", "NVD", true, std::nullopt, testNow(), 1),
        };
        w.fixture.scanNow();
        settle();
        // The row is looked up again on each toggle instead of keeping a pointer, because the list
        // can be rebuilt after settle.
        const auto toggleNvd = [&] {
            child<QCheckBox>(*sourceRow(w.window, u"nvd"_s), u"sourceSwitch"_s)->click();
            settle();
        };
        toggleNvd();
        toggleNvd();
        toggleNvd();
        // Three clicks go off, on, off, and "nvd" ends up listed once. Each click counts as an
        // edit.
        QCOMPARE(w.settings().disabledSourceIDs, std::vector<std::string>{"nvd"});
        QVERIFY(!child<QCheckBox>(*sourceRow(w.window, u"nvd"_s), u"sourceSwitch"_s)->isChecked());
        QCOMPARE(w.actions.edits, 3);

        // The next scan has no status for the switched-off source: it stays listed with what is
        // remembered of it, so it can be switched on again.
        w.fixture.scanNow();
        settle();
        QWidget* nvd = sourceRow(w.window, u"nvd"_s);
        QVERIFY(nvd);
        // The age is "0 sec." because the status was fetched at testNow() and the test clock has
        // not moved.
        QCOMPARE(child<QLabel>(*nvd, u"detail"_s)->text(),
                 u"Switched off · last success 0 sec. ago"_s);
        child<QCheckBox>(*nvd, u"sourceSwitch"_s)->click();
        // Switching the row on again empties the disabled list.
        QVERIFY(w.settings().disabledSourceIDs.empty());
    }

    // hibp is a shipped source that is switched off and absent from the scan. "one" appears only
    // in the scan, and the extra feed has no status at all.
    void everyShippedSourceIsListedWithItsSwitchWhetherItRanOrNot() {
        Settings settings;
        settings.disabledSourceIDs = {"hibp"};
        settings.extraFeeds = {"https://feeds.example/a.xml"};
        Window w(settings);
        w.actions.shipped = {{"cisa", "CISA KEV"}, {"hibp", "HIBP"}};
        w.fixture.scan.statuses = {status("cisa", "CISA KEV", false, "HTTP 503", testNow(), 0),
                                   status("one", "One Item", true, std::nullopt, testNow(), 1)};
        w.fixture.scanNow();
        settle();
        QStringList ids;
        for (QWidget* row : w.window.findChildren<QWidget*>(u"sourceRow"_s)) {
            ids << row->property("sourceID").toString();
        }
        // The order is shipped sources in shipped order, then extra feeds with the "extra:" prefix
        // on their address, then any other source the scan reported.
        QCOMPARE(ids, QStringList({u"cisa"_s, u"hibp"_s, u"extra:https://feeds.example/a.xml"_s,
                                   u"one"_s}));
        const auto detail = [&](const QString& id) {
            return child<QLabel>(*sourceRow(w.window, id), u"detail"_s)->text();
        };
        QCOMPARE(child<QLabel>(*sourceRow(w.window, u"cisa"_s), u"error"_s)->text(), u"HTTP 503"_s);
        // A failing source that has never worked shows its error and "Never succeeded". A
        // switched-off source with no history shows just "Switched off" on a grey dot.
        QCOMPARE(detail(u"cisa"_s), u"Never succeeded"_s);
        QCOMPARE(detail(u"hibp"_s), u"Switched off"_s);
        QCOMPARE(child<ColorDot>(*sourceRow(w.window, u"hibp"_s), u"health"_s)->color(),
                 ViewStyle::grey());
        QVERIFY(!child<QCheckBox>(*sourceRow(w.window, u"hibp"_s), u"sourceSwitch"_s)->isChecked());
        QCOMPARE(detail(u"extra:https://feeds.example/a.xml"_s), u"Not checked yet"_s);
        // A count of one takes the singular "item".
        QCOMPARE(detail(u"one"_s), u"1 item · 0 sec. ago"_s);
    }

    // Surrounding whitespace is trimmed. Only lowercase http and https schemes are accepted, and
    // an address with a space inside the host is refused.
    void feedAddresses_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // empty: refused
        QTest::newRow("https with spaces and tabs")
            << u"  https://feeds.example/a.xml\t"_s << u"https://feeds.example/a.xml"_s;
        QTest::newRow("http") << u"http://feeds.example/b"_s << u"http://feeds.example/b"_s;
        QTest::newRow("ftp") << u"ftp://feeds.example/c.xml"_s << QString();
        QTest::newRow("no scheme") << u"feeds.example/d.xml"_s << QString();
        QTest::newRow("scheme in capitals") << u"HTTPS://feeds.example/e"_s << QString();
        QTest::newRow("not a URL") << u"https://feeds example/f"_s << QString();
        QTest::newRow("spaces only") << u"   "_s << QString();
    }

    void feedAddresses() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        // Every row runs twice in a fresh Window, once with the Add button and once with Return,
        // so both paths must behave the same.
        for (const bool byReturn : {false, true}) {
            Window w;
            auto* field = child<QLineEdit>(w.window, u"feedURL"_s);
            auto* add = child<QPushButton>(w.window, u"addFeedButton"_s);
            field->setText(typed);
            // The Add button is enabled exactly when the typed text would be accepted.
            QCOMPARE(add->isEnabled(), !stored.isEmpty());
            if (byReturn) {
                QTest::keyClick(field, Qt::Key_Return);
            } else {
                add->click();
            }
            settle();
            // A refused address leaves the field's text for correction and records no edit. An
            // accepted one clears the field, adds a row and counts one edit.
            if (stored.isEmpty()) {
                QVERIFY(w.settings().extraFeeds.empty());
                QCOMPARE(field->text(), typed);
                QCOMPARE(w.actions.edits, 0);
            } else {
                QCOMPARE(w.settings().extraFeeds, strings({stored}));
                QCOMPARE(field->text(), QString());
                QCOMPARE(feedRows(w.window), QStringList{stored});
                QCOMPARE(w.actions.edits, 1);
            }
        }
    }

    void aDuplicateFeedIsIgnored() {
        Settings settings;
        settings.extraFeeds = {"https://feeds.example/a.xml"};
        Window w(settings);
        auto* field = child<QLineEdit>(w.window, u"feedURL"_s);
        field->setText(u" https://feeds.example/a.xml"_s);
        child<QPushButton>(w.window, u"addFeedButton"_s)->click();
        QCOMPARE(w.settings().extraFeeds, settings.extraFeeds);
        QCOMPARE(field->text(), u" https://feeds.example/a.xml"_s);
        QCOMPARE(w.actions.edits, 0);
    }

    // a.example appears twice. Removing the first row takes out both copies in one edit and leaves
    // only b.example.
    void removingAFeedRemovesEveryCopy() {
        Settings settings;
        settings.extraFeeds = {"https://a.example/feed", "https://b.example/feed",
                               "https://a.example/feed"};
        Window w(settings);
        QCOMPARE(feedRows(w.window).size(), 3);
        w.window.findChildren<QWidget*>(u"feedRow"_s)
            .front()
            ->findChild<SymbolButton*>(u"removeFeedButton"_s)
            ->click();
        settle();
        QCOMPARE(w.settings().extraFeeds, std::vector<std::string>{"https://b.example/feed"});
        QCOMPARE(feedRows(w.window), QStringList{u"https://b.example/feed"_s});
        QCOMPARE(w.actions.edits, 1);
    }

    void feedListsAreImportedAndExported() {
        Settings settings;
        settings.extraFeeds = {"https://blog.example/feed"};
        Window w(settings);
        // The file dialog is faked: fileToOpen is the path that the import button receives.
        w.actions.fileToOpen = QString::fromStdString(fixture("opml/NestedFolders.opml").string());
        child<QPushButton>(w.window, u"importFeedsButton"_s)->click();
        settle();
        QCOMPARE(child<QLabel>(w.window, u"feedListResult"_s)->text(),
                 u"Added 2 feeds; skipped 1 (1 already in the list)."_s);
        const std::vector<std::string> feeds = {"https://blog.example/feed",
                                                "https://vendor.example/advisories.xml",
                                                "http://top.example/rss"};
        QCOMPARE(w.settings().extraFeeds, feeds);
        QCOMPARE(feedRows(w.window).size(), 3);
        QCOMPARE(w.actions.edits, 1);

        w.actions.fileToOpen = QString::fromStdString(fixture("opml/MismatchedTag.opml").string());
        child<QPushButton>(w.window, u"importFeedsButton"_s)->click();
        // A broken file reports its name and the parser's message. The settings and the edit count
        // stay as they were.
        QCOMPARE(child<QLabel>(w.window, u"feedListResult"_s)->text(),
                 u"MismatchedTag.opml: Not a valid OPML file: mismatched tag at line 6; nothing "
                 u"was imported."_s);
        QCOMPARE(w.settings().extraFeeds, feeds);
        QCOMPARE(w.actions.edits, 1);

        const TempDir dir;
        // Exporting writes into a temporary directory, and the result names the file. Parsing the
        // file back must give three entries, with the second entry's title carried over from the
        // import.
        w.actions.fileToSave = QString::fromStdString((dir.path() / "feeds.opml").string());
        child<QPushButton>(w.window, u"exportFeedsButton"_s)->click();
        QCOMPARE(child<QLabel>(w.window, u"feedListResult"_s)->text(),
                 u"Exported 3 feeds to feeds.opml."_s);
        const auto written = OPML::parse(readFile(dir.path() / "feeds.opml"));
        QCOMPARE(written.size(), size_t(3));
        QCOMPARE(written[1].title, std::string("Vendor Advisories"));
    }

    void forwardingTargetsAreAddedTestedAndRemoved() {
        Window w;
        // Index 4 is the Forwarding tab. isVisibleTo checks visibility relative to the window,
        // which works even though the window is never shown.
        w.window.tabs()->setCurrentIndex(4);
        QVERIFY(child(w.window, u"noTargets"_s)->isVisibleTo(&w.window));
        auto* field = child<QLineEdit>(w.window, u"targetURL"_s);
        auto* add = child<QPushButton>(w.window, u"addTargetButton"_s);
        field->setText(u"ftp://files.example/a"_s);
        QVERIFY(!add->isEnabled());
        // Port 1 on loopback refuses at once.
        field->setText(u" http://127.0.0.1:1/hook-secret "_s);
        QVERIFY(add->isEnabled());
        // Index 3 of the minimum list maps to Severity::critical, which the row shows as "Critical
        // only".
        child<QComboBox>(w.window, u"newMinimum"_s)->setCurrentIndex(3);
        add->click();
        settle();
        QCOMPARE(field->text(), QString());
        QCOMPARE(w.forwarder.targets().size(), size_t(1));
        QCOMPARE(w.forwarder.targets()[0].url, std::string("http://127.0.0.1:1/hook-secret"));
        QCOMPARE(w.forwarder.targets()[0].minimum, Severity::critical);
        QWidget* row = child(w.window, u"targetRow"_s);
        // A long address is cut and ends with "…" in the row.
        QCOMPARE(row->findChild<QLabel*>(u"address"_s)->text(), u"http://127.0.0.1:1/hoo…"_s);
        QCOMPARE(row->findChild<QComboBox*>(u"targetMinimum"_s)->currentText(), u"Critical only"_s);
        QVERIFY(!child(w.window, u"noTargets"_s)->isVisibleTo(&w.window));

        // The same address, already stored, is refused with an inline error.
        field->setText(u"http://127.0.0.1:1/hook-secret"_s);
        add->click();
        QCOMPARE(child<QLabel>(w.window, u"addTargetError"_s)->text(),
                 u"Already a forwarding target"_s);

        // A failing test shows in the row, not in a dialog.
        row->findChild<QPushButton*>(u"sendTestButton"_s)->click();
        settle();
        row = child(w.window, u"targetRow"_s);
        // The row first shows "Sending a test…". waitForPost then blocks until the executor
        // delivers the result, and the row is found again after each settle.
        QCOMPARE(row->findChild<QLabel*>(u"targetStatus"_s)->text(), u"Sending a test…"_s);
        QVERIFY(w.fixture.executor().waitForPost());
        settle();
        row = child(w.window, u"targetRow"_s);
        const QString status = row->findChild<QLabel*>(u"targetStatus"_s)->text();
        // The failure text starts with "Failed " and names the host. QVERIFY2 prints the actual
        // text if the check fails.
        QVERIFY2(status.startsWith(u"Failed "_s) && status.contains(u"127.0.0.1"_s),
                 qPrintable(status));
        QVERIFY(QApplication::activeModalWidget() == nullptr);

        // Removing the last target empties the forwarder and brings back the noTargets label.
        row->findChild<SymbolButton*>(u"removeTargetButton"_s)->click();
        settle();
        QVERIFY(w.forwarder.targets().empty());
        QVERIFY(child(w.window, u"noTargets"_s)->isVisibleTo(&w.window));
    }

    // The About tab's label holds this exact sentence.
    void aboutText() {
        Window w;
        QCOMPARE(child<QLabel>(w.window, u"about"_s)->text(),
                 u"Free. No accounts and no API keys. It reads public security feeds and scores "
                 u"incidents on your computer."_s);
    }
};

// The .moc include below is needed because the Q_OBJECT class is defined in this .cpp file.
int main(int argc, char** argv) {
    return runViewTests<SettingsWindowTest>(argc, argv);
}

#include "SettingsWindowTest.moc"
