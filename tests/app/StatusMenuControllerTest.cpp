/*
 * Drives the tray menu controller over an app model built on a temporary environment and a manual
 * executor. The tests check the item titles and their order, the first item's text and state as
 * incidents change, and the three switches with their saved settings and login entry. They also
 * check the appearance submenu and that a refresh goes through the executor. Each test makes its
 * own environment and Fixture. The menu is filled once in the Fixture constructor and filled again
 * only where a test calls populate or emits aboutToShow on the tray's menu.
 */
#include "shell/StatusMenuController.hpp"
#include "ShellTestSupport.hpp"
#include "model/SettingsIO.hpp"
#include "runtime/ManualExecutor.hpp"
#include "shell/AppModel.hpp"
#include "shell/LoginItem.hpp"

#include <QApplication>
#include <QFile>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QtTest>

using namespace korvane;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// A fixed starting instant for the manual clock; incident times are set relative to it, such as
// start - 3h.
const TimePoint start = TimePoint(std::chrono::seconds(1'770'000'000));

QStringList titles(const QMenu& menu) {
    QStringList result;
    for (const QAction* action : menu.actions()) {
        // Separators come out as "---" so an expected list can show where they sit.
        result << (action->isSeparator() ? QStringLiteral("---") : action->text());
    }
    return result;
}

// Returns the first top-level action whose text matches exactly, or nullptr when none does;
// submenu entries are not searched.
QAction* item(const QMenu& menu, const QString& title) {
    for (QAction* action : menu.actions()) {
        if (action->text() == title) {
            return action;
        }
    }
    return nullptr;
}

QMenu* appearanceMenu(const QMenu& menu) {
    // Reaches the submenu through the item titled Appearance.
    return item(menu, QStringLiteral("Appearance"))->menu();
}

// The model over an environment prepared by the test, and the menu as it opens.
struct Fixture {
    // Members are built in declaration order. The executor comes first, since the model takes it
    // both as executor and as clock. The controller is built over both, and populate fills the
    // menu only after every member exists.
    explicit Fixture(const test::ShellEnvironment& environment)
        : executor(start)
        , model(environment.locations(), Settings(), executor, executor.clock(), test::noSources)
        , controller(model, executor) {
        controller.populate(menu);
    }

    ManualExecutor executor;
    AppModel model;
    StatusMenuController controller;
    QMenu menu;
};

} // namespace

class StatusMenuControllerTest : public QObject {
    Q_OBJECT

private slots:
    void itemsInOrder() {
        test::ShellEnvironment environment;
        Fixture fixture(environment);
        QCOMPARE(
            titles(fixture.menu),
            (QStringList{u"No critical alerts"_s, u"Clear all alerts"_s, u"Refresh now"_s, u"---"_s,
                         u"Ding on Critical"_s, u"Notify on High"_s, u"Start at login"_s,
                         u"Appearance"_s, u"---"_s, u"Settings…"_s, u"Quit KorvaneDock"_s}));
        QCOMPARE(titles(*appearanceMenu(fixture.menu)),
                 (QStringList{u"System"_s, u"Light"_s, u"Dark"_s}));
        // The three command items are plain actions: enabled, not checkable and without a
        // shortcut.
        for (const QString& title : {u"Refresh now"_s, u"Settings…"_s, u"Quit KorvaneDock"_s}) {
            QVERIFY(item(fixture.menu, title)->isEnabled());
            QVERIFY(!item(fixture.menu, title)->isCheckable());
            QVERIFY(item(fixture.menu, title)->shortcut().isEmpty());
        }
    }

    void firstItemsFollowTheIncidents_data() {
        QTest::addColumn<int>("pinned");
        QTest::addColumn<bool>("anyOpen");
        QTest::addColumn<QString>("first");
        QTest::newRow("no incidents") << 0 << false << QStringLiteral("No critical alerts");
        QTest::newRow("only dismissed ones") << -1 << false << QStringLiteral("No critical alerts");
        QTest::newRow("one pinned") << 1 << true << QStringLiteral("Dismiss 1 critical alert");
        QTest::newRow("two pinned") << 2 << true << QStringLiteral("Dismiss 2 critical alerts");
    }

    void firstItemsFollowTheIncidents() {
        QFETCH(int, pinned);
        QFETCH(bool, anyOpen);
        QFETCH(QString, first);
        test::ShellEnvironment environment;
        std::vector<CyberEvent> events;
        for (int i = 0; i < pinned; ++i) {
            events.push_back(
                test::incident("crit" + std::to_string(i), Severity::critical, start - 3h));
        }
        // A negative count adds no pinned incidents but two dismissed ones, one critical and one
        // low. With them the menu must still read as if there were none, and Clear all alerts
        // stays disabled.
        if (pinned < 0) {
            events.push_back(test::incident("gone", Severity::critical, start - 1h, true));
            events.push_back(test::incident("seen", Severity::low, start - 1h, true));
        }
        environment.writeEvents(events);
        Fixture fixture(environment);

        // The first action is picked by position, not title, since its title is what varies.
        const QAction* dismiss = fixture.menu.actions().at(0);
        QCOMPARE(dismiss->text(), first);
        // The dismiss item is only enabled when at least one critical is pinned.
        QCOMPARE(dismiss->isEnabled(), pinned > 0);
        QCOMPARE(item(fixture.menu, QStringLiteral("Clear all alerts"))->isEnabled(), anyOpen);
    }

    void dismissingRebuildsTheMenuOnNextOpening() {
        test::ShellEnvironment environment;
        environment.writeEvents({test::incident("a", Severity::critical, start - 3h),
                                 test::incident("b", Severity::critical, start - 2h),
                                 test::incident("c", Severity::low, start - 10min)});
        Fixture fixture(environment);
        QSystemTrayIcon tray;
        // install gives the tray its own context menu, and that menu, not fixture.menu, is rebuilt
        // when it is about to show.
        fixture.controller.install(tray);
        QMenu& menu = *tray.contextMenu();

        // a and b are critical and c is low, so the item counts 2.
        item(menu, QStringLiteral("Dismiss 2 critical alerts"))->trigger();
        QVERIFY(fixture.model.store().pinnedCriticals().empty());
        // The texts only change when the menu is about to show; emitting the signal does what
        // opening it would.
        emit menu.aboutToShow();
        QCOMPARE(menu.actions().at(0)->text(), QStringLiteral("No critical alerts"));
        // Clear all alerts stays enabled after the criticals are dismissed because the low
        // incident c is still open.
        QVERIFY(item(menu, QStringLiteral("Clear all alerts"))->isEnabled());
        item(menu, QStringLiteral("Clear all alerts"))->trigger();
        emit menu.aboutToShow();
        QVERIFY(!item(menu, QStringLiteral("Clear all alerts"))->isEnabled());
    }

    void switchesShowAndFlipTheSettings() {
        test::ShellEnvironment environment;
        Settings settings;
        // Each switch starts at a known value, so each trigger below must flip it: sound on, high
        // notifications off, login on.
        settings.soundOnCritical = false;
        settings.notifyHigh = true;
        settings.startAtLogin = false;
        environment.writeSettings(settings);
        Fixture fixture(environment);
        QMenu& menu = fixture.menu;

        QVERIFY(!item(menu, QStringLiteral("Ding on Critical"))->isChecked());
        QVERIFY(item(menu, QStringLiteral("Notify on High"))->isChecked());
        QVERIFY(!item(menu, QStringLiteral("Start at login"))->isChecked());

        item(menu, QStringLiteral("Ding on Critical"))->trigger();
        item(menu, QStringLiteral("Notify on High"))->trigger();
        item(menu, QStringLiteral("Start at login"))->trigger();
        // The settings are read back from disk, so each flip must have been saved, not only
        // applied in memory.
        const Settings saved = SettingsIO::loadFrom(environment.supportDir());
        QVERIFY(saved.soundOnCritical);
        QVERIFY(!saved.notifyHigh);
        QVERIFY(saved.startAtLogin);
        // Turning Start at login on also creates the login entry file.
        QVERIFY(QFile::exists(LoginItem::entryPath()));

        // fixture.menu has no tray to rebuild it on opening, so populate is called again to show
        // the saved state.
        fixture.controller.populate(menu);
        QVERIFY(item(menu, QStringLiteral("Start at login"))->isChecked());
        item(menu, QStringLiteral("Start at login"))->trigger();
        QVERIFY(!QFile::exists(LoginItem::entryPath()));
        // Turning the switch off removes the file and clears the setting in the store.
        QVERIFY(!fixture.model.store().settings().startAtLogin);
    }

    void appearanceChecksOnlyAnExactValue_data() {
        QTest::addColumn<QString>("appearance");
        QTest::addColumn<QString>("checked");
        QTest::newRow("system") << u"system"_s << u"System"_s;
        QTest::newRow("light") << u"light"_s << u"Light"_s;
        QTest::newRow("dark") << u"dark"_s << u"Dark"_s;
        // settings.json refuses other texts, and the default is System.
        QTest::newRow("Dark is not dark") << u"Dark"_s << u"System"_s;
        QTest::newRow("empty") << QString() << u"System"_s;
    }

    void appearanceChecksOnlyAnExactValue() {
        QFETCH(QString, appearance);
        QFETCH(QString, checked);
        test::ShellEnvironment environment;
        environment.writeSettingsFile(
            Json{{"appearance", appearance.toStdString()}, {"onboarded", true}}.dump());
        Fixture fixture(environment);

        QStringList checkedTitles;
        for (const QAction* action : appearanceMenu(fixture.menu)->actions()) {
            QVERIFY(action->isCheckable());
            if (action->isChecked()) {
                checkedTitles << action->text();
            }
        }
        // An empty expected title would mean no item may be checked; every row here expects
        // exactly one.
        QCOMPARE(checkedTitles, checked.isEmpty() ? QStringList() : QStringList{checked});
    }

    void choosingDarkAppliesAndSavesIt() {
        test::ShellEnvironment environment;
        Fixture fixture(environment);
        // Choosing Dark both saves the setting and restyles the running application with Fusion
        // and the dark palette.
        item(*appearanceMenu(fixture.menu), QStringLiteral("Dark"))->trigger();
        QCOMPARE(SettingsIO::loadFrom(environment.supportDir()).appearance,
                 Settings::Appearance::dark);
        QCOMPARE(QApplication::style()->name(), QStringLiteral("fusion"));
        QCOMPARE(QApplication::palette().color(QPalette::Window),
                 Appearance::palette(Appearance::Scheme::dark).color(QPalette::Window));
        // Going back to System is saved as system.
        item(*appearanceMenu(fixture.menu), QStringLiteral("System"))->trigger();
        QCOMPARE(SettingsIO::loadFrom(environment.supportDir()).appearance,
                 Settings::Appearance::system);
    }

    void refreshScansOnTheMainThread() {
        test::ShellEnvironment environment;
        Fixture fixture(environment);
        // Triggering Refresh now does not start a refresh at once; isRefreshing only turns true
        // after runPending runs the executor's queue.
        item(fixture.menu, QStringLiteral("Refresh now"))->trigger();
        QVERIFY(!fixture.model.store().isRefreshing());
        fixture.executor.runPending();
        QVERIFY(fixture.model.store().isRefreshing());
        // waitForPost must succeed before the store is expected to hold a last-checked time.
        QVERIFY(fixture.executor.waitForPost());
        QVERIFY(fixture.model.store().lastChecked().has_value());
    }
};

// QTEST_MAIN creates a full QApplication, which the tray icon, the menus and QApplication::style
// need.
QTEST_MAIN(StatusMenuControllerTest)
#include "StatusMenuControllerTest.moc"
