/*
 * Qt Test cases check how AppDelegate starts the app and how Popover places itself. Launched
 * builds an AppModel over a temporary ShellEnvironment, with a ManualExecutor clock and a fetch
 * that only counts its calls, and starts the delegate on a D-Bus connection that never connected.
 * Startup work is queued, so each test calls executor.runPending() before it looks at the icon,
 * menu or windows. Time moves only through executor.advance(), which lets delays be checked to the
 * millisecond. The placement cases use a 380×500 popover on a 1920×1080 screen and clamp it inside
 * the screen edges.
 */
#include "shell/AppDelegate.hpp"
#include "ShellTestSupport.hpp"
#include "runtime/ManualExecutor.hpp"
#include "shell/AppModel.hpp"
#include "shell/IconModel.hpp"
#include "shell/Popover.hpp"
#include "shell/WindowManager.hpp"

#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include <atomic>

using namespace korvane;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// A fixed start instant, so every time in these tests is relative to the same clock.
const TimePoint start = TimePoint(std::chrono::seconds(1'770'000'000));

// A bus connection that never connected: a session without notification service.
QDBusConnection noBus() {
    // The QDBusConnection is built from a name that connectToBus was never called for, so it is
    // not connected.
    return QDBusConnection(u"korvane-no-bus"_s);
}

// The members are declared in construction order: executor and fetches first, because model uses
// them, then model, then delegate. The constructor body calls delegate.start() only after all of
// them exist.
struct Launched {
    explicit Launched(const test::ShellEnvironment& environment)
        : model(environment.locations(), Settings(), executor, executor.clock(),
                [this](const Settings&, std::stop_token) {
                    // The fake fetch counts each scan the model runs and returns an empty result,
                    // so no source is reached.
                    ++fetches;
                    return ScanResult{};
                }) {
        delegate.start();
    }

    ManualExecutor executor{start};
    std::atomic<int> fetches = 0;
    AppModel model;
    AppDelegate delegate{model, executor, noBus()};
};

} // namespace

class AppDelegateTest : public QObject {
    Q_OBJECT

private slots:
    // Worked rows for a 380×500 popover. Centred means icon centre 1000 + 11 = 1011 minus half the
    // width (190). At x 1890 the centred left edge 1711 would end at 2091, so it is pulled back to
    // 1920 - 380 = 1540. Near the left edge, 15 - 190 is negative and clamps to 0. An icon at y
    // 1058 leaves no room for 500 pixels below it, so the popover goes above it at 1058 - 500 =
    // 558.
    void popoverSitsUnderTheIconInsideTheScreen_data() {
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<QPoint>("position");
        const QRect screen(0, 0, 1920, 1080);
        QTest::newRow("centred under an icon in a top bar")
            << QRect(1000, 0, 22, 22) << QPoint(1011 - 190, 22);
        QTest::newRow("kept inside the right edge")
            << QRect(1890, 0, 22, 22) << QPoint(1920 - 380, 22);
        QTest::newRow("kept inside the left edge") << QRect(4, 0, 22, 22) << QPoint(0, 22);
        QTest::newRow("above an icon in a bottom panel")
            << QRect(1800, 1058, 22, 22) << QPoint(1920 - 380, 1058 - 500);
    }

    void popoverSitsUnderTheIconInsideTheScreen() {
        QFETCH(QRect, anchor);
        QFETCH(QPoint, position);
        QCOMPARE(Popover::position(anchor, QSize(380, 500), QRect(0, 0, 1920, 1080)), position);
    }

    // The popover opens 170 px tall near the bottom-right of the available area, then its content
    // grows to 440 px. It must grow upward and stay fully on the screen.
    void aGrowingPopoverStaysWholeOnTheScreenAboveABottomPanelsIcon() {
        QWidget* content = nullptr;
        Popover popover([&] {
            content = new QWidget();
            content->setFixedSize(380, 170);
            return content;
        });
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect anchor(available.right() - 40, available.bottom() - 21, 22, 22);
        popover.open(anchor);
        QWidget* popup = content->window();
        // QRect::bottom() is top + height - 1, so this puts the popup's last row just above the
        // icon's first row.
        QCOMPARE(popup->geometry().bottom(), anchor.top() - 1);

        content->setFixedSize(380, 440);
        // The resize reaches the popup through the event loop, so the test waits until the height
        // changes.
        QTRY_COMPARE(popup->height(), 440);
        QCOMPARE(popup->geometry().bottom(), anchor.top() - 1);
        QVERIFY(available.contains(popup->geometry()));
    }

    // There are no saved settings, so this is a first launch. One critical incident two hours old
    // is already in the events file.
    void aFirstLaunchBringsUpIconMenuAndOnboardingAndScansOnlyOnStart() {
        test::ShellEnvironment environment;
        environment.writeEvents({test::incident("c", Severity::critical, start - 2h)});
        Launched app(environment);
        QVERIFY(!app.model.icon().state().has_value()); // the sequence runs as a queued task
        app.executor.runPending();

        // Even without a notification service: one may start later in the session.
        QVERIFY(app.delegate.notifier() != nullptr);
        // The incident read from the events file shows in the icon once the queued startup has
        // run.
        QCOMPARE(app.model.icon().state(),
                 std::optional<IconState>(IconState{1, Severity::critical, true}));
        QVERIFY(app.delegate.statusItem().trayIcon().contextMenu() != nullptr);
        QWidget* welcome = app.model.windows().onboardingWindow();
        QVERIFY(welcome != nullptr);
        QVERIFY(welcome->isVisible());
        // Even an hour on, no scan starts while the onboarding window waits.
        app.executor.advance(1h);
        QCOMPARE(app.fetches.load(), 0);

        // The first scan follows only the start button and the queued work it triggers, and the
        // onboarded flag is saved with it.
        welcome->findChild<QPushButton*>(u"startButton"_s)->click();
        app.executor.runPending();
        QVERIFY(app.executor.waitForPost());
        QCOMPARE(app.fetches.load(), 1);
        QVERIFY(app.model.store().settings().onboarded);
    }

    // With onboarded already saved, startup opens no welcome window and runs exactly one scan.
    void onboardedUsersGoStraightToTheTray() {
        test::ShellEnvironment environment;
        Settings settings;
        settings.onboarded = true;
        environment.writeSettings(settings);
        Launched app(environment);
        app.executor.runPending();
        QVERIFY(app.model.windows().onboardingWindow() == nullptr);
        QVERIFY(app.executor.waitForPost());
        QCOMPARE(app.fetches.load(), 1);
    }

    // Trigger (a left click) opens the popover, which the test finds as the visible Qt::Popup
    // top-level. A second Trigger closes it, and Context (a right click) does not reopen it.
    void leftClickTogglesThePopover() {
        test::ShellEnvironment environment;
        Launched app(environment);
        app.executor.runPending();
        QSystemTrayIcon& tray = app.delegate.statusItem().trayIcon();

        emit tray.activated(QSystemTrayIcon::Trigger);
        QWidget* popover = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->windowType() == Qt::Popup && widget->isVisible()) {
                popover = widget;
            }
        }
        QVERIFY(popover != nullptr);
        emit tray.activated(QSystemTrayIcon::Trigger);
        QVERIFY(!popover->isVisible());
        emit tray.activated(QSystemTrayIcon::Context);
        QVERIFY(!popover->isVisible());
    }

    // Without a system tray, the popover appears as an ordinary window titled KorvaneDock. It
    // appears after more than 1900 ms and no later than 2100 ms from start.
    void withoutATrayThePopoverOpensAsAWindow() {
        if (QSystemTrayIcon::isSystemTrayAvailable()) {
            QSKIP("this platform has a tray");
        }
        test::ShellEnvironment environment;
        Launched app(environment);
        app.executor.runPending();
        const auto openWindows = [] {
            int count = 0;
            for (const QWidget* widget : QApplication::topLevelWidgets()) {
                count += widget->isVisible() && widget->windowTitle() == u"KorvaneDock"_s &&
                         widget->windowType() == Qt::Window;
            }
            return count;
        };
        app.executor.advance(1900ms);
        QCOMPARE(openWindows(), 0);
        app.executor.advance(200ms);
        QCOMPARE(openWindows(), 1);
    }
};

// QTEST_MAIN creates the QApplication that the widgets, tray icon and screens need.
QTEST_MAIN(AppDelegateTest)
#include "AppDelegateTest.moc"
