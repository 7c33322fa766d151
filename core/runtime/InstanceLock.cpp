#include "runtime/InstanceLock.hpp"

#include "runtime/FileIO.hpp"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace korvane {

namespace {

std::string alreadyRunningMessage(std::optional<pid_t> owner) {
    std::string message = "KorvaneDock is already running";
    if (owner) {
        message += " (pid " + std::to_string(*owner) + ")";
    }
    return message;
}

std::optional<pid_t> readOwner(int fd) {
    char buffer[32];
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
    if (n <= 0) {
        return std::nullopt;
    }
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(buffer, buffer + n, pid);
    if (error != std::errc() || pid <= 0 || (end != buffer + n && *end != '\n')) {
        return std::nullopt;
    }
    return pid;
}

} // namespace

UnsafeLockFileError::UnsafeLockFileError(const std::filesystem::path& path)
    : std::runtime_error("Refusing to use " + path.string() +
                         ": it is a symbolic link. Remove it and try again.") {}

AlreadyRunningError::AlreadyRunningError(std::optional<pid_t> owner_)
    : std::runtime_error(alreadyRunningMessage(owner_))
    , owner(owner_) {}

InstanceLock::InstanceLock(const std::filesystem::path& folder) {
    const std::filesystem::path path = folder / fileName;
    // Never through a link: the owner truncates and writes this file.
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (m_fd < 0 && errno == ELOOP) {
        throw UnsafeLockFileError(path);
    }
    if (m_fd < 0) {
        throw std::system_error(errno, std::generic_category(), "cannot open " + path.string());
    }
    while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        const int error = errno;
        const std::optional<pid_t> owner = error == EWOULDBLOCK ? readOwner(m_fd) : std::nullopt;
        ::close(std::exchange(m_fd, -1));
        if (error == EWOULDBLOCK) {
            throw AlreadyRunningError(owner);
        }
        throw std::system_error(error, std::generic_category(), "cannot lock " + path.string());
    }
    // Only the owner writes here, so a temporary file present now is one a writer killed mid-save
    // left behind; the file it was to replace is whole.
    for (const char* name : ownedFiles) {
        FileIO::removeStaleTemporaries(folder / name);
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    // The pid only serves the message of a second owner, so a failed write is not fatal.
    if (::ftruncate(m_fd, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::pwrite(m_fd, pid.data(), pid.size(), 0);
    }
}

InstanceLock::~InstanceLock() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

} // namespace korvane
