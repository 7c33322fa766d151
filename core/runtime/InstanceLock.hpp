#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/types.h>

namespace korvane {

// Another process owns the data folder.
struct AlreadyRunningError : std::runtime_error {
    // "korvane watch is already running (pid N)", naming the owner the lock file records;
    // "Another KorvaneDock process ..." for a lock file of an older version, which names none,
    // and without the pid when it holds none.
    AlreadyRunningError(std::optional<pid_t> owner, std::optional<std::string> ownerName);
    std::optional<pid_t> owner;
    std::optional<std::string> ownerName;
};

// The lock file is a symbolic link, which could make the owner overwrite whatever it points to.
struct UnsafeLockFileError : std::runtime_error {
    explicit UnsafeLockFileError(const std::filesystem::path& path);
};

// Ownership of the data folder, so two processes never overwrite each other's events.json: an
// exclusive flock on "korvane.lock" in the folder, which holds the owner's pid and, on a second
// line, its name. The kernel drops
// the lock when the process ends; the temporary files of a save that a crash cut short are
// removed by the next owner.
class InstanceLock {
public:
    static constexpr const char* fileName = "korvane.lock";
    // The files written in the folder, always atomically.
    static constexpr std::array<const char*, 2> ownedFiles = {"events.json", "settings.json"};

    // Throws AlreadyRunningError when another owner holds the folder, UnsafeLockFileError when
    // the lock file is a symbolic link (never followed), std::system_error when it cannot be
    // opened.
    // ownerName is what a refused second owner is told is running: the app or a command.
    explicit InstanceLock(const std::filesystem::path& folder,
                          const std::string& ownerName = "KorvaneDock");
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

private:
    int m_fd = -1;
};

} // namespace korvane
