/*
 * Qt Test cases check AppModel over a temporary ShellEnvironment, with a ManualExecutor that
 * queues work and moves time only on request. Fake fetches count scans instead of reaching
 * sources. An AppPlatform built by answering() replaces the quit dialog, program termination and
 * URL opening, so each test can see what the model asked the platform to do. The cases cover how a
 * burst of settings edits is saved and rescored, appearance changes, quit confirmations and their
 * wording, scanning after Keep Monitoring or Quit, saving before exit, which links may open,
 * window reuse, and a missing rule set. Most actions are queued, so tests call runPending() or
 * advance() before checking results.
 */
#include "shell/AppModel.hpp"
#include "ShellTestSupport.hpp"
#include "model/SettingsIO.hpp"
#include "runtime/FatalError.hpp"
#include "runtime/ManualExecutor.hpp"
#include "runtime/ManualWorker.hpp"
#include "shell/WindowManager.hpp"
#include "store/EventsFile.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QStyle>
#include <QtTest>

#include <atomic>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

// A fixed start instant shared by all tests, so incident ages like start - 2h are reproducible.
const TimePoint start = TimePoint(std::chrono::seconds(1'770'000'000));

// Returns the first button whose text matches exactly, or nullptr when none does.
QAbstractButton* buttonTitled(QMessageBox& box, const QString& title) {
    for (QAbstractButton* button : box.buttons()) {
        if (button->text() == title) {
            return button;
        }
    }
    return nullptr;
}

// What a quit did: the dialogs it showed and whether it ended the program.
struct QuitRecord {
    // The informative text of each dialog shown, in order.
    QStringList informativeTexts;
    // How many times terminate was called.
    int terminated = 0;
};

// The dialog hook checks the quit dialog's fixed shape: on top, question icon, title text, and
// Quit as default. Then it clicks the button named answer. record is captured by reference, so it
// must outlive the returned platform and any model using it.
AppPlatform answering(QuitRecord& record, const QString& answer) {
    AppPlatform platform;
    platform.runDialog = [&record, answer](QMessageBox& box) {
        record.informativeTexts << box.informativeText();
        QVERIFY(box.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(box.icon(), QMessageBox::Question);
        QCOMPARE(box.text(), QStringLiteral("Quit KorvaneDock?"));
        QCOMPARE(box.defaultButton()->text(), QStringLiteral("Quit"));
        buttonTitled(box, answer)->click();
    };
    // Counts termination instead of ending the test process.
    platform.terminate = [&record] { ++record.terminated; };
    return platform;
}

// A fetch that reaches no source and counts its calls.
FetchFunction counting(std::atomic<int>& fetches) {
    // The counter is captured by reference and bumped on each call. It must outlive the model that
    // runs the fetch.
    return [&fetches](const Settings&, std::stop_token) {
        ++fetches;
        return ScanResult{};
    };
}

} // namespace

class AppModelTest : public QObject {
    Q_OBJECT

private slots:
    // Worked timing: edits land at 0, 300 and 600 ms, and the clock then reaches 900 ms. Each edit
    // comes under 700 ms after the previous one, so the wait restarts. Adding 399 ms reaches 1299
    // ms, 699 ms after the last edit, and nothing is saved. One more millisecond makes it 700 ms,
    // and only then is 30 written and one rescore run.
    void aBurstOfEditsRescoresOnce700msAfterTheLast() {
        test::ShellEnvironment environment;
        ManualExecutor executor(start);
        std::atomic<int> fetches = 0;
        AppModel model(environment.locations(), Settings(), executor, executor.clock(),
                       counting(fetches));
        const auto saved = [&] { return SettingsIO::loadFrom(environment.supportDir()); };

        for (long long minutes : {20, 25, 30}) {
            Settings edited = model.store().settings();
            edited.scanIntervalMinutes = minutes;
            model.store().setSettings(edited);
            model.settingsEdited();
            executor.advance(300ms);
        }
        executor.advance(399ms); // 699 ms after the last edit
        // settings.json still holds the default interval, so none of the three edits has been
        // saved yet.
        QCOMPARE(saved().scanIntervalMinutes, Settings().scanIntervalMinutes);
        QCOMPARE(fetches.load(), 0);

        executor.advance(1ms);
        QCOMPARE(saved().scanIntervalMinutes, 30);
        // settingsChanged restarts the scan loop: one scan, and only one.
        QVERIFY(executor.waitForPost());
        // Ten more seconds bring no second fetch: the restarted loop scanned once.
        executor.advance(10s);
        QCOMPARE(fetches.load(), 1);
    }

    // Dark switches the application at once to the fusion style with the dark palette. Going back
    // to system restores the platform style name captured before the edits.
    void editsApplyTheAppearanceAtOnce() {
        test::ShellEnvironment environment;
        ManualExecutor executor(start);
        AppModel model(environment.locations(), Settings(), executor, executor.clock(),
                       test::noSources);
        const QString platformStyle = QApplication::style()->name();

        Settings edited = model.store().settings();
        edited.appearance = Settings::Appearance::dark;
        model.store().setSettings(edited);
        model.settingsEdited();
        QCOMPARE(QApplication::style()->name(), QStringLiteral("fusion"));
        QCOMPARE(QApplication::palette().color(QPalette::Window),
                 Appearance::palette(Appearance::Scheme::dark).color(QPalette::Window));

        edited.appearance = Settings::Appearance::system;
        model.store().setSettings(edited);
        model.settingsEdited();
        QCOMPARE(QApplication::style()->name(), platformStyle);
    }

    // The only incident here is written with the extra true flag. Quitting then terminates without
    // showing any dialog.
    void quitWithoutPinnedIncidentsAsksNothing() {
        test::ShellEnvironment environment;
        environment.writeEvents({test::incident("old", Severity::critical, start - 1h, true)});
        ManualExecutor executor(start);
        QuitRecord record;
        AppModel model(environment.locations(), Settings(), executor, executor.clock(),
                       test::noSources, answering(record, QStringLiteral("Keep Monitoring")));

        model.requestQuit();
        // requestQuit only queues the quit. Nothing happens until runPending().
        QCOMPARE(record.terminated, 0); // the work is queued, not done in the call
        executor.runPending();
        QVERIFY(record.informativeTexts.isEmpty());
        QCOMPARE(record.terminated, 1);
    }

    // The wording follows the count: "1 critical alert is" versus "2 critical alerts are".
    void quitConfirmationCountsPinnedIncidents_data() {
        QTest::addColumn<int>("pinned");
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << 1
                             << QStringLiteral("1 critical alert is still undismissed. Quitting "
                                               "stops monitoring.");
        QTest::newRow("two") << 2
                             << QStringLiteral("2 critical alerts are still undismissed. Quitting "
                                               "stops monitoring.");
    }

    // A high incident one minute old sits beside N critical ones two hours old. The dialog text
    // counts only the critical incidents.
    void quitConfirmationCountsPinnedIncidents() {
        QFETCH(int, pinned);
        QFETCH(QString, text);
        test::ShellEnvironment environment;
        std::vector<CyberEvent> events{test::incident("high", Severity::high, start - 1min)};
        for (int i = 0; i < pinned; ++i) {
            events.push_back(
                test::incident("crit" + std::to_string(i), Severity::critical, start - 2h));
        }
        environment.writeEvents(events);
        ManualExecutor executor(start);
        QuitRecord record;
        AppModel model(environment.locations(), Settings(), executor, executor.clock(),
                       test::noSources, answering(record, QStringLiteral("Quit")));

        model.requestQuit();
        executor.runPending();
        QCOMPARE(record.informativeTexts, QStringList{text});
        QCOMPARE(record.terminated, 1);
    }

    // Keep Monitoring shows one dialog and does not terminate. The scan loop keeps going, and
    // advancing 15 minutes brings a second fetch.
    void keepMonitoringLeavesScanningOn() {
        test::ShellEnvironment environment;
        environment.writeEvents({test::incident("crit", Severity::critical, start - 2h)});
        ManualExecutor executor(start);
        std::atomic<int> fetches = 0;
        QuitRecord record;
        AppModel model(environment.locations(), Settings(), executor, executor.clock(),
                       counting(fetches), answering(record, QStringLiteral("Keep Monitoring")));
        model.store().start();
        executor.runPending();
        QVERIFY(executor.waitForPost());
        QCOMPARE(fetches.load(), 1);

        model.requestQuit();
        executor.runPending();
        QCOMPARE(record.informativeTexts.size(), 1);
        QCOMPARE(record.terminated, 0);
        executor.advance(15min);
        QVERIFY(executor.waitForPost());
        QCOMPARE(fetches.load(), 2);
    }

    // The model gets a ManualWorker, and the terminate hook reads events.json at the moment of
    // exit. The dismissal must already be on disk by then, so the quit waits for the last save
    // before ending.
    void aQuitEndsTheProgramOnlyOnceTheLastChangeIsSaved() {
        test::ShellEnvironment environment;
        environment.writeEvents({test::incident("high", Severity::high, start - 1min)});
        ManualExecutor executor(start);
        ManualWorker worker(executor);
        QuitRecord record;
        AppPlatform platform = answering(record, QStringLiteral("Quit"));
        const auto eventsFile = environment.supportDir() / "events.json";
        bool savedAtExit = false;
        platform.terminate = [&] {
            ++record.terminated;
            // at(0) throws if the saved file has no events.
            savedAtExit = EventsFile::load(eventsFile).contents.events.at(0).dismissed;
        };
        AppModel model(environment.locations(), Settings(), executor, executor.clock(),
                       test::noSources, std::move(platform), worker);

        model.store().dismiss("high");
        model.requestQuit();
        executor.runPending();
        QCOMPARE(record.terminated, 1);
        QVERIFY(savedAtExit);
    }

    // After a confirmed quit, an hour of clock time brings no further fetch.
    void quittingStopsTheScanLoop() {
        test::ShellEnvironment environment;
        ManualExecutor executor(start);
        std::atomic<int> fetches = 0;
        QuitRecord record;
        AppModel model(environment.locations(), Settings(), executor, executor.clock(),
                       counting(fetches), answering(record, QStringLiteral("Quit")));
        model.store().start();
        executor.runPending();
        QVERIFY(executor.waitForPost());

        model.requestQuit();
        executor.runPending();
        QCOMPARE(record.terminated, 1);
        executor.advance(1h);
        QCOMPARE(fetches.load(), 1);
    }

    // Only http and https open, with the scheme matched regardless of case. Other schemes, a
    // missing scheme and an empty string are refused.
    void opensOnlyWebLinks_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << QStringLiteral("https://example.org/a?b=1") << true;
        QTest::newRow("http, upper-case scheme") << QStringLiteral("HTTP://example.org/") << true;
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << false;
        QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << false;
        QTest::newRow("custom scheme") << QStringLiteral("x-handler://run") << false;
        QTest::newRow("no scheme") << QStringLiteral("example.org/a") << false;
        QTest::newRow("empty") << QString() << false;
    }

    void opensOnlyWebLinks() {
        QFETCH(QString, link);
        QFETCH(bool, opened);
        test::ShellEnvironment environment;
        ManualExecutor executor(start);
        QList<QUrl> urls;
        AppPlatform platform;
        platform.openURL = [&urls](const QUrl& url) { urls << url; };
        AppModel model(environment.locations(), Settings(), executor, executor.clock(),
                       test::noSources, platform);
        // A refused link never reaches platform.openURL, so urls stays empty.
        model.openURL(link);
        QCOMPARE(urls.size(), opened ? 1 : 0);
    }

    // Closing the settings window keeps the same widget for the next showSettings. Each
    // showOnboarding destroys the previous welcome window and builds a new one.
    void settingsWindowIsReusedAndOnboardingBuiltAfresh() {
        test::ShellEnvironment environment;
        ManualExecutor executor(start);
        AppModel model(environment.locations(), Settings(), executor, executor.clock(),
                       test::noSources);
        WindowManager& windows = model.windows();

        model.showSettings();
        QWidget* settings = windows.settingsWindow();
        QVERIFY(settings->isVisible());
        QCOMPARE(settings->windowTitle(), QStringLiteral("KorvaneDock Settings"));
        QCOMPARE(settings->size(), QSize(560, 480));
        QVERIFY(!settings->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        settings->close();
        model.showSettings();
        QCOMPARE(windows.settingsWindow(), settings);
        QVERIFY(settings->isVisible());

        windows.showOnboarding();
        QWidget* onboarding = windows.onboardingWindow();
        QCOMPARE(onboarding->windowTitle(), QStringLiteral("Welcome to KorvaneDock"));
        QCOMPARE(onboarding->size(), QSize(420, 330));
        onboarding->close();
        // QPointer turns null once its widget is destroyed. That is how the check below knows the
        // first welcome window was deleted.
        const QPointer<QWidget> first = onboarding;
        windows.showOnboarding();
        QVERIFY(first.isNull());
        QVERIFY(windows.onboardingWindow()->isVisible());
    }

    // Without rules.json in the bundle, constructing the model throws FatalError.
    void aMissingRuleSetIsFatal() {
        test::ShellEnvironment environment;
        std::filesystem::remove(environment.locations().bundle / "Resources/config/rules.json");
        ManualExecutor executor(start);
        QVERIFY_THROWS_EXCEPTION(FatalError, AppModel(environment.locations(), Settings(), executor,
                                                      executor.clock(), test::noSources));
    }
};

// QTEST_MAIN provides the QApplication that the windows and style changes need.
QTEST_MAIN(AppModelTest)
#include "AppModelTest.moc"
