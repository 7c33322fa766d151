#include "runtime/InstanceLock.hpp"

#include "runtime/FileIO.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace korvane {

namespace {

// The longest owner name the lock file records.
constexpr std::size_t maxOwnerName = 200;

std::string alreadyRunningMessage(std::optional<pid_t> owner,
                                  const std::optional<std::string>& ownerName) {
    std::string message =
        ownerName ? *ownerName + " is already running" : "Another KorvaneDock process is running";
    if (owner) {
        message += " (pid " + std::to_string(*owner) + ")";
    }
    return message;
}

struct Owner {
    std::optional<pid_t> pid;
    std::optional<std::string> name;
};

// "<pid>\n<name>\n", or "<pid>\n" as older versions wrote it.
Owner readOwner(int fd) {
    char buffer[16 + maxOwnerName];
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
    if (n <= 0) {
        return {};
    }
    const std::string_view text(buffer, static_cast<std::size_t>(n));
    const std::size_t lineEnd = std::min(text.find('\n'), text.size());
    Owner owner;
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + lineEnd, pid);
    if (error == std::errc() && pid > 0 && end == text.data() + lineEnd) {
        owner.pid = pid;
    }
    if (lineEnd < text.size()) {
        const std::string_view rest = text.substr(lineEnd + 1);
        const std::string_view name = rest.substr(0, rest.find('\n'));
        const bool printable = std::all_of(name.begin(), name.end(), [](char c) {
            return static_cast<unsigned char>(c) >= 0x20 && c != 0x7f;
        });
        if (!name.empty() && name.size() <= maxOwnerName && printable) {
            owner.name = std::string(name);
        }
    }
    return owner;
}

} // namespace

UnsafeLockFileError::UnsafeLockFileError(const std::filesystem::path& path)
    : std::runtime_error("Refusing to use " + path.string() +
                         ": it is a symbolic link. Remove it and try again.") {}

AlreadyRunningError::AlreadyRunningError(std::optional<pid_t> owner_,
                                         std::optional<std::string> ownerName_)
    : std::runtime_error(alreadyRunningMessage(owner_, ownerName_))
    , owner(owner_)
    , ownerName(std::move(ownerName_)) {}

InstanceLock::InstanceLock(const std::filesystem::path& folder, const std::string& ownerName) {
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
        const Owner owner = error == EWOULDBLOCK ? readOwner(m_fd) : Owner{};
        ::close(std::exchange(m_fd, -1));
        if (error == EWOULDBLOCK) {
            throw AlreadyRunningError(owner.pid, owner.name);
        }
        throw std::system_error(error, std::generic_category(), "cannot lock " + path.string());
    }
    // Only the owner writes here, so a temporary file present now is one a writer killed mid-save
    // left behind; the file it was to replace is whole.
    for (const char* name : ownedFiles) {
        FileIO::removeStaleTemporaries(folder / name);
    }
    const std::string owner =
        std::to_string(::getpid()) + "\n" + ownerName.substr(0, maxOwnerName) + "\n";
    // The owner only serves the message of a second one, so a failed write is not fatal.
    if (::ftruncate(m_fd, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::pwrite(m_fd, owner.data(), owner.size(), 0);
    }
}

InstanceLock::~InstanceLock() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

} // namespace korvane
