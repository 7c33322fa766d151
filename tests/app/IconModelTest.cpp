/*
 * Tests IconModel, which turns an IconState into the tray image and drives the critical pulse from
 * an executor's timers. A ManualExecutor fixes the clock at a start time, and advance runs the
 * timers that fall due, so the pulse phase can be checked at exact offsets. apply sets the state,
 * bind follows an EventStore, and followLook and setLook choose the renderer's look. Each expected
 * image comes from IconRenderer::render with the same arguments, so these tests check when the
 * model redraws and with what state, not its pixels.
 */
#include "shell/IconModel.hpp"
#include "ShellTestSupport.hpp"
#include "runtime/ManualExecutor.hpp"
#include "shell/AppModel.hpp"
#include "shell/IconRenderer.hpp"

#include <QSignalSpy>
#include <QtTest>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

const TimePoint start = TimePoint(std::chrono::seconds(1'770'000'000));
const IconState critical{2, Severity::critical, true};
const IconState calm{1, Severity::medium, false};

// Renders at side 22 and ratio 1; every expected image in the tests below comes from here.
QImage render(const std::optional<IconState>& state, bool pulseOn,
              const IconRenderer::Look& look = {}) {
    return IconRenderer::render(state, pulseOn, look, 22, 1);
}

} // namespace

class IconModelTest : public QObject {
    Q_OBJECT

private slots:
    void startsAsTheGreyDot() {
        ManualExecutor executor(start);
        IconModel icon(executor, 1);
        QCOMPARE(icon.image(), render(std::nullopt, true));
        QVERIFY(!icon.isPulsing());
    }

    void criticalStatePulsesOnceASecond() {
        ManualExecutor executor(start);
        IconModel icon(executor, 1);
        icon.apply(critical);
        QVERIFY(icon.isPulsing());
        QVERIFY(icon.pulseOn());
        QCOMPARE(icon.image(), render(critical, true));

        executor.advance(1s);
        QVERIFY(!icon.pulseOn());
        QCOMPARE(icon.image(), render(critical, false));
        executor.advance(1s);
        QVERIFY(icon.pulseOn());
    }

    // Applying a second critical state half a second in must update the count but keep the one
    // pulse timer rather than start another.
    void aSecondCriticalStateKeepsTheRhythm() {
        ManualExecutor executor(start);
        IconModel icon(executor, 1);
        icon.apply(critical);
        executor.advance(500ms);
        icon.apply(IconState{3, Severity::critical, true});
        QCOMPARE(icon.state()->count, 3);
        executor.advance(600ms); // 1.1 s: the one timer has flipped once
        QVERIFY(!icon.pulseOn());
        executor.advance(500ms); // 1.6 s: a second timer would have flipped back at 1.5 s
        QVERIFY(!icon.pulseOn());
        executor.advance(500ms);
        QVERIFY(icon.pulseOn());
    }

    void leavingCriticalStopsPulsingInTheFullPhase() {
        ManualExecutor executor(start);
        IconModel icon(executor, 1);
        icon.apply(critical);
        executor.advance(1s);
        QVERIFY(!icon.pulseOn());

        // Leaving critical resets the phase to on and stops the timer, so ten further seconds
        // bring no redraw.
        icon.apply(calm);
        QVERIFY(!icon.isPulsing());
        QVERIFY(icon.pulseOn());
        QCOMPARE(icon.image(), render(calm, true));

        QSignalSpy redraws(&icon, &IconModel::imageChanged);
        executor.advance(10s);
        QCOMPARE(redraws.count(), 0);

        icon.apply(critical); // pulsing again starts from the full phase
        executor.advance(1s);
        QVERIFY(!icon.pulseOn());
    }

    void followsTheStoreAndTheClock() {
        test::ShellEnvironment environment;
        // The critical incident is 48 hours old yet still counted. The high one is 30 seconds
        // short of an hour, so the 60-second advance below takes it out of the count.
        environment.writeEvents({test::incident("crit", Severity::critical, start - 48h),
                                 test::incident("high", Severity::high, start - 59min - 30s)});
        ManualExecutor executor(start);
        AppModel model(environment.locations(), Settings(), executor, executor.clock(),
                       test::noSources);
        IconModel& icon = model.icon();

        icon.bind(model.store());
        // Binding reads the store at once: two incidents counted, with the critical one setting
        // the severity and the mark.
        QCOMPARE(icon.state(), std::optional<IconState>(IconState{2, Severity::critical, true}));
        QVERIFY(icon.isPulsing());

        // The store's callback reaches the icon through a main-thread task.
        model.store().dismissAllCritical();
        // Until the queued task runs, the icon keeps the old state and goes on pulsing.
        QVERIFY(icon.isPulsing());
        executor.runPending();
        QCOMPARE(icon.state(), std::optional<IconState>(IconState{1, Severity::high, false}));
        QVERIFY(!icon.isPulsing());

        // Nothing calls back when the High incident turns an hour old; the minute timer sees it.
        executor.advance(60s);
        QCOMPARE(icon.state(), std::optional<IconState>(IconState{0, std::nullopt, false}));
        QCOMPARE(icon.image(), render(IconState{0, std::nullopt, false}, true));

        // The store's tick and the minute timer go on reporting; an unchanged state is not redrawn.
        QSignalSpy redraws(&icon, &IconModel::imageChanged);
        executor.advance(5min);
        QCOMPARE(redraws.count(), 0);
    }

    void aNewLookRedrawsOnceAndTheDesktopsThemeChangeAsksForItAgain() {
        ManualExecutor executor(start);
        IconModel icon(executor, 1);
        icon.apply(calm);
        QSignalSpy redraws(&icon, &IconModel::imageChanged);
        IconRenderer::Look desktop{true, false};
        // followLook calls the function once straight away and redraws. Setting the same look
        // again through setLook emits nothing, so the count stays at one.
        icon.followLook([&] { return desktop; });
        QCOMPARE(redraws.count(), 1);
        QCOMPARE(icon.image(), render(calm, true, desktop));
        icon.setLook(desktop);
        QCOMPARE(redraws.count(), 1);

        desktop = {false, true};
        // A palette change sent to the application makes the model call the function again and
        // redraw with the new look; the tray icon then carries four image sizes.
        QEvent change(QEvent::ApplicationPaletteChange);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
        QCOMPARE(redraws.count(), 2);
        QCOMPARE(icon.image(), render(calm, true, desktop));
        QCOMPARE(icon.trayIcon().availableSizes().size(), qsizetype(4));
    }
};

QTEST_MAIN(IconModelTest)
#include "IconModelTest.moc"
