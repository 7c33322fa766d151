#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <chrono>
#include <filesystem>
#include <functional>

namespace korvane {

// The running program listens on a local socket; a second start tells it to open its popover
// instead of running twice.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // One name per user and data folder, so separate folders (tests, other users) never meet.
    static QString serverName(const std::filesystem::path& dataFolder);
    // Asks the running instance to open its popover; false when none answered in time.
    static bool handOff(const QString& name,
                        std::chrono::milliseconds timeout = std::chrono::seconds(2));

    // Calls onShow for every later start. Call it while holding the data folder's lock: a socket
    // left behind by a crashed owner is removed.
    bool listen(const QString& name, std::function<void()> onShow);

private:
    QLocalServer m_server;
    std::function<void()> m_onShow;
};

} // namespace korvane
