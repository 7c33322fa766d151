#include "runtime/FileIO.hpp"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sstream>
#include <unistd.h>

namespace korvane::FileIO {

std::optional<std::string> readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) {
        return std::nullopt;
    }
    return std::move(buffer).str();
}

namespace {

constexpr std::string_view temporaryMark = ".tmp-";
constexpr std::size_t suffixLength = 10;
constexpr std::string_view alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";

std::string randomSuffix() {
    static thread_local std::mt19937_64 engine{std::random_device{}()};
    std::string suffix(suffixLength, ' ');
    for (auto& c : suffix) {
        c = alphabet[engine() % alphabet.size()];
    }
    return suffix;
}

bool writeAndSync(int fd, std::string_view bytes) {
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        written += static_cast<size_t>(n);
    }
    return ::fsync(fd) == 0;
}

} // namespace

bool writeAtomically(const std::filesystem::path& path, std::string_view bytes,
                     unsigned permissions) {
    const std::filesystem::path temp =
        path.parent_path() /
        (path.filename().string() + std::string(temporaryMark) + randomSuffix());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          static_cast<mode_t>(permissions));
    if (fd < 0) {
        return false;
    }
    const bool ok = writeAndSync(fd, bytes);
    if (::close(fd) != 0 || !ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable.
    const int dir = ::open(path.parent_path().empty() ? "." : path.parent_path().c_str(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

void removeStaleTemporaries(const std::filesystem::path& path) {
    const std::string prefix = path.filename().string() + std::string(temporaryMark);
    std::error_code error;
    const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(prefix)) {
            continue;
        }
        const std::string_view suffix = std::string_view(name).substr(prefix.size());
        const bool ours = suffix.size() == suffixLength &&
                          suffix.find_first_not_of(alphabet) == std::string_view::npos;
        // Not through a link: only the regular files this module creates.
        std::error_code ignored;
        if (ours && it->symlink_status(ignored).type() == std::filesystem::file_type::regular) {
            std::filesystem::remove(it->path(), ignored);
        }
    }
}

std::optional<std::filesystem::path> keepBeside(const std::filesystem::path& path,
                                                std::chrono::system_clock::time_point now) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &parts);
    std::filesystem::path aside = path;
    aside += ".unreadable-" + std::string(stamp);
    std::error_code error;
    std::filesystem::rename(path, aside, error);
    if (error) {
        return std::nullopt;
    }
    return aside;
}

} // namespace korvane::FileIO
