#include "model/SettingsIO.hpp"
#include "runtime/Clock.hpp"
#include "runtime/FatalError.hpp"
#include "runtime/InstanceLock.hpp"
#include "shell/AppDelegate.hpp"
#include "shell/AppModel.hpp"
#include "shell/QtExecutor.hpp"
#include "shell/SingleInstance.hpp"

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>

#include <iostream>
#include <optional>
#include <system_error>

using namespace korvane;

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KorvaneDock"));
    QApplication::setApplicationVersion(QStringLiteral(KORVANE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("korvanedock"));
    // A tray program: closing its windows never ends it.
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Tray monitor of cyber-security incidents"));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption show(QStringLiteral("show"),
                                  QStringLiteral("Open the popover as a window at start."));
    parser.addOption(show);
    parser.process(app);

    const auto supportDir = SettingsIO::supportDir();
    const QString serverName = SingleInstance::serverName(supportDir);
    std::optional<InstanceLock> lock;
    try {
        lock.emplace(supportDir);
    } catch (const AlreadyRunningError& running) {
        if (!SingleInstance::handOff(serverName)) {
            std::cerr << running.what() << '\n';
        }
        return 0;
    } catch (const UnsafeLockFileError& unsafe) {
        std::cerr << unsafe.what() << '\n';
        QMessageBox::critical(nullptr, QStringLiteral("KorvaneDock"),
                              QString::fromUtf8(unsafe.what()));
        return 1;
    } catch (const std::system_error&) {
        // The folder cannot hold a lock file (read-only); run anyway, as writes fail silently.
    }

    QtExecutor executor;
    std::unique_ptr<AppModel> model;
    try {
        model = std::make_unique<AppModel>(executor, systemClock(), ingestorFetch(systemClock()));
    } catch (const FatalError& error) {
        std::cerr << error.what() << '\n';
        QMessageBox::critical(nullptr, QStringLiteral("KorvaneDock"),
                              QString::fromUtf8(error.what()));
        return 1;
    }

    AppDelegate delegate(*model, executor, QDBusConnection::sessionBus());
    SingleInstance instance;
    instance.listen(serverName, [&delegate] { delegate.openPopover(); });
    delegate.applicationDidFinishLaunching();
    if (parser.isSet(show)) {
        delegate.openPopoverAsWindow();
    }
    return QApplication::exec();
}
