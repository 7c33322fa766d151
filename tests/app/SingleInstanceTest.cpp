#include "shell/SingleInstance.hpp"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <cstring>
#include <future>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

// The second start runs in another process; here it runs on another thread, so that this one
// can serve it.
std::future<bool> handOffInBackground(const QString& name) {
    return std::async(std::launch::async, [name] { return SingleInstance::handOff(name, 5s); });
}

} // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT

    // A running instance listens under the name; a second start hands off to it, which opens the
    // popover once, and succeeds.
    void expectHandOffOpensThePopover(const QString& name) {
        SingleInstance running;
        int shown = 0;
        QVERIFY(running.listen(name, [&shown] { ++shown; }));
        auto second = handOffInBackground(name);
        QTRY_COMPARE(shown, 1);
        QTRY_VERIFY(second.wait_for(0s) == std::future_status::ready);
        QVERIFY(second.get());
    }

private slots:
    void namesDependOnTheDataFolder() {
        QCOMPARE(SingleInstance::serverName("/tmp/a/Korvane"),
                 SingleInstance::serverName("/tmp/a/./Korvane"));
        QVERIFY(SingleInstance::serverName("/tmp/a/Korvane") !=
                SingleInstance::serverName("/tmp/b/Korvane"));
    }

    void aSecondStartOpensThePopoverOfTheFirst() {
        const QString name = SingleInstance::serverName("/tmp/korvane-single-instance-test");
        expectHandOffOpensThePopover(name);
    }

    void nobodyListeningMeansNoHandOff() {
        const QString name = SingleInstance::serverName("/tmp/korvane-nobody-listens");
        QVERIFY(!SingleInstance::handOff(name, 200ms));
    }

    void aSocketLeftByACrashedOwnerIsTakenOver() {
        const QString name = SingleInstance::serverName("/tmp/korvane-stale-socket-test");
        // A socket file that nobody listens on any more, as a crash leaves it.
        const QByteArray socketFile = QDir(QDir::tempPath()).filePath(name).toLocal8Bit();
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socketFile.constData(), sizeof(address.sun_path) - 1);
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ::close(fd);
        QVERIFY(QFile::exists(QString::fromLocal8Bit(socketFile)));

        expectHandOffOpensThePopover(name);
    }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"
