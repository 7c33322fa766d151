/*
 * Starts the tray program. It sets up the application and its translations from the environment's
 * locale, parses the command line, then tries to take the data folder's lock, handing off to a
 * running instance when one answers. Only then does it build the executor, the worker and the app
 * model, start the delegate and listen for later starts, before entering the event loop. An unsafe
 * lock file or a failed model build ends with a message box and exit code 1.
 */
#include "runtime/Clock.hpp"
#include "runtime/FatalError.hpp"
#include "runtime/InstanceLock.hpp"
#include "runtime/Memory.hpp"
#include "runtime/ThreadWorker.hpp"
#include "shell/AppDelegate.hpp"
#include "shell/AppModel.hpp"
#include "shell/FolderLock.hpp"
#include "shell/QtExecutor.hpp"
#include "shell/SingleInstance.hpp"
#include "shell/StallProbe.hpp"
#include "shell/Translations.hpp"
#include "store/Composition.hpp"
#include "text/LocaleID.hpp"

#include <QApplication>
#include <QCommandLineParser>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

#include <iostream>
#include <optional>
#include <system_error>

using namespace korvane;

namespace {

std::optional<std::string> variable(const char* name) {
    // An unset variable gives nullopt, which differs from one that is set but empty.
    if (!qEnvironmentVariableIsSet(name)) {
        return std::nullopt;
    }
    return qEnvironmentVariable(name).toStdString();
}

// The only place the tray program reads its environment; the core is given the values.
Composition::Environment readEnvironment() {
    return {
        variable("XDG_DATA_HOME"), variable("HOME"), variable("KORVANE_BUNDLE"),
        LocaleID::fromEnvironment(variable("LC_ALL"), variable("LC_MESSAGES"), variable("LANG"))};
}

void fatal(const FatalError& error) {
    std::cerr << error.what() << '\n';
    QMessageBox::critical(nullptr, QStringLiteral("KorvaneDock"), QString::fromUtf8(error.what()));
}

} // namespace

int main(int argc, char* argv[]) {
    // Called first, before the application object exists.
    Memory::returnLargeBlocksAtOnce();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KorvaneDock"));
    QApplication::setApplicationVersion(QStringLiteral(KORVANE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("korvanedock"));
    // A tray program: closing its windows never ends it.
    QApplication::setQuitOnLastWindowClosed(false);

    const Composition::Environment environment = readEnvironment();
    // The views' dates and the texts follow the locale the CLI and ICU would choose (LC_MESSAGES
    // before LANG).
    QLocale::setDefault(QLocale(QString::fromStdString(environment.locale)));
    const auto texts = Translations::load(QLocale(), Translations::folders());
    const auto qtTexts = Translations::loadQt(QLocale());
    // Either translator may be null, and only those found are installed. Both unique_ptrs live
    // until main returns, as installed translators must stay alive while in use.
    for (QTranslator* translator : {texts.get(), qtTexts.get()}) {
        if (translator) {
            QCoreApplication::installTranslator(translator);
        }
    }

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QCoreApplication::translate("main", "Tray monitor of cyber-security incidents"));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption show(
        QStringLiteral("show"),
        QCoreApplication::translate("main", "Open the popover as a window at start."));
    parser.addOption(show);
    // process handles --help and --version itself and exits, before any lock is taken.
    parser.process(app);

    const auto dataFolder = Composition::dataFolder(environment);
    const QString serverName = SingleInstance::serverName(dataFolder);
    std::unique_ptr<InstanceLock> lock;
    try {
        // The callback runs when another process holds the lock. If the running instance takes the
        // hand-off it returns false; otherwise it returns true only when the user picks the
        // dialog's default button.
        lock = FolderLock::acquire(dataFolder, [&](const AlreadyRunningError& running) {
            // A running tray app shows itself instead; a command is named to the user.
            if (SingleInstance::handOff(serverName)) {
                return false;
            }
            std::cerr << running.what() << '\n';
            const auto box = FolderLock::ownerDialog(running);
            box->exec();
            return box->clickedButton() == box->defaultButton();
        });
        // A null lock means this start gives way to another one, and the program exits with code
        // 0.
        if (!lock) {
            return 0;
        }
    } catch (const UnsafeLockFileError& unsafe) {
        std::cerr << unsafe.what() << '\n';
        QMessageBox::critical(nullptr, QStringLiteral("KorvaneDock"),
                              QString::fromUtf8(unsafe.what()));
        return 1;
    } catch (const std::system_error&) {
        // The folder cannot hold a lock file (read-only); run anyway, as writes fail silently.
    }

    // Created on the main thread, so the tasks it runs execute on the main event loop.
    QtExecutor executor;
    ThreadWorker worker(executor);
    std::unique_ptr<AppModel> model;
    try {
        model = std::make_unique<AppModel>(
            Composition::Locations{dataFolder, Composition::bundle(environment)},
            Composition::defaultSettings(environment), executor, systemClock(), FetchFunction(),
            AppPlatform(), worker);
    } catch (const FatalError& error) {
        fatal(error);
        return 1;
    }

    AppDelegate delegate(*model, executor, QDBusConnection::sessionBus());
    // For scripts/measure-app.sh only.
    std::optional<StallProbe> stallProbe;
    // Only whether the variable is set counts; an empty value still turns the probe on.
    if (variable("KORVANE_STALL_PROBE")) {
        stallProbe.emplace(model->store());
    }
    SingleInstance instance;
    // The callback captures locals by reference; they outlive every call because exec runs inside
    // main.
    instance.listen(serverName, [&delegate, &stallProbe] {
        delegate.openPopover();
        if (stallProbe) {
            stallProbe->popoverOpened();
        }
    });
    delegate.start();
    // --show opens the popover as a window straight away, after the delegate has started.
    if (parser.isSet(show)) {
        delegate.openPopoverAsWindow();
    }
    return QApplication::exec();
}
