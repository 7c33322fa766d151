/*
 * Lets a second start of the program reach the first over a local socket named after the user and
 * the data folder. handOff connects, sends one request line and waits for a fixed reply line.
 * listen serves that exchange: it answers the request, calls the stored onShow callback and then
 * drops the connection.
 */
#include "shell/SingleInstance.hpp"

#include <QCryptographicHash>
#include <QLocalSocket>

#include <unistd.h>

namespace korvane {

namespace {

const QByteArray showRequest = QByteArrayLiteral("show\n");
const QByteArray acknowledgement = QByteArrayLiteral("ok\n");

} // namespace

QString SingleInstance::serverName(const std::filesystem::path& dataFolder) {
    // The path is normalised lexically first, so a/./b and a/b give the same name. The name is the
    // user id plus the first 16 hex digits of the path's SHA-256.
    const QByteArray folder = QByteArray::fromStdString(dataFolder.lexically_normal().string());
    const QByteArray digest = QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex();
    return QStringLiteral("korvanedock-%1-%2")
        .arg(::getuid())
        .arg(QString::fromLatin1(digest.left(16)));
}

bool SingleInstance::handOff(const QString& name, std::chrono::milliseconds timeout) {
    QLocalSocket socket;
    socket.connectToServer(name);
    // The same timeout applies separately to connecting, to writing and to each wait for reply
    // bytes, so the whole call can take longer than timeout.
    const int ms = static_cast<int>(timeout.count());
    if (!socket.waitForConnected(ms)) {
        return false;
    }
    socket.write(showRequest);
    if (!socket.waitForBytesWritten(ms)) {
        return false;
    }
    // The reply may arrive in pieces, so this keeps waiting until the whole acknowledgement is
    // buffered.
    while (socket.bytesAvailable() < acknowledgement.size()) {
        if (!socket.waitForReadyRead(ms)) {
            return false;
        }
    }
    return socket.read(acknowledgement.size()) == acknowledgement;
}

bool SingleInstance::listen(const QString& name, std::function<void()> onShow) {
    m_onShow = std::move(onShow);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(name)) {
        // A failed listen is taken as a socket left by a crashed owner. It is removed and
        // listening is tried once more, which is only sound while the data folder's lock is held.
        QLocalServer::removeServer(name);
        if (!m_server.listen(name)) {
            return false;
        }
    }
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server.nextPendingConnection()) {
            // Each connection deletes itself once the peer goes away.
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // Waits for a full line; partial data stays buffered for the next readyRead.
                if (!socket->canReadLine()) {
                    return;
                }
                if (socket->readLine() == showRequest) {
                    socket->write(acknowledgement);
                    m_onShow();
                }
                // Any line, matching or not, ends the connection after one exchange.
                socket->disconnectFromServer();
            });
        }
    });
    return true;
}

} // namespace korvane
