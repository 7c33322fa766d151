/*
 * Reads and replaces whole files through POSIX calls, turning the errno of a failing call into
 * std::system_error. read sizes its buffer from fstat and grows it until end of file.
 * replaceAtomically writes a randomly named temporary beside the target, syncs it, renames it over
 * the target, then syncs the folder. removeStaleTemporaries recognises those temporaries by the
 * same mark, suffix length and alphabet used to create them, so the three constants must change
 * together.
 */
#include "runtime/FileIO.hpp"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace korvane::FileIO {

// An empty file gives an empty string, not absent. Only a failed open or a stream error while
// copying gives absent.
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

[[noreturn]] void fail(int error, const std::string& what) {
    throw std::system_error(error, std::generic_category(), what);
}

// Each thread seeds its own engine once, so threads share no engine state. A name that already
// exists makes the exclusive open fail rather than reuse that file.
std::string randomSuffix() {
    static thread_local std::mt19937_64 engine{std::random_device{}()};
    std::string suffix(suffixLength, ' ');
    for (auto& c : suffix) {
        c = alphabet[engine() % alphabet.size()];
    }
    return suffix;
}

// 0 when every byte is written and synced, else the errno of the step that failed.
int writeAndSync(int fd, std::string_view bytes) {
    // A short write continues from where it stopped, and a write interrupted by a signal (EINTR)
    // is retried. fsync runs only once all bytes are written.
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        written += static_cast<size_t>(n);
    }
    return ::fsync(fd) == 0 ? 0 : errno;
}

} // namespace

std::string read(const std::filesystem::path& path, std::size_t spare) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        fail(errno, "Could not open " + path.string());
    }
    struct stat info {};
    // Zero when fstat fails or reports no size, and the loop then grows the buffer. With a
    // 100-byte file and spare 8 the size is 109: the first read fills 100 of the 101 readable
    // bytes, and the next returns 0.
    const std::size_t expected =
        ::fstat(fd, &info) == 0 && info.st_size > 0 ? std::size_t(info.st_size) : 0;
    // One byte more than expected, so the read that finds the end needs no second buffer.
    std::string bytes(expected + 1 + spare, '\0');
    std::size_t length = 0;
    for (;;) {
        // The buffer is full up to its read limit, and doubling keeps the spare bytes beyond that
        // limit. With expected 0 and spare 8 the size starts at 9 with one readable byte; once
        // that byte is read the size becomes 18, leaving nine more readable.
        if (bytes.size() - spare == length) {
            bytes.resize(bytes.size() * 2);
        }
        const ssize_t n = ::read(fd, bytes.data() + length, bytes.size() - spare - length);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            // errno is saved before close, which could overwrite it, and the descriptor is closed
            // so the throw leaks nothing.
            const int error = errno;
            ::close(fd);
            fail(error, "Could not read " + path.string());
        }
        if (n == 0) {
            break;
        }
        length += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // Shrinking keeps the capacity, and with it the spare bytes.
    bytes.resize(length);
    return bytes;
}

void replaceAtomically(const std::filesystem::path& path, std::string_view bytes,
                       unsigned permissions) {
    const std::filesystem::path temp =
        path.parent_path() /
        (path.filename().string() + std::string(temporaryMark) + randomSuffix());
    // O_EXCL makes creation fail if the name already exists, even as a symbolic link, so the bytes
    // never land in another file.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          static_cast<mode_t>(permissions));
    if (fd < 0) {
        fail(errno, "Could not create " + temp.string());
    }
    int error = writeAndSync(fd, bytes);
    // A close error counts only when nothing failed before, so the errno reported is that of the
    // first step that failed.
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    // The rename runs only after the data is synced, so the target is never replaced with partial
    // content.
    if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) {
        error = errno;
    }
    // On any failure the temporary is removed and the target is left as it was.
    if (error != 0) {
        ::unlink(temp.c_str());
        fail(error, "Could not write " + path.string());
    }
    // Make the rename itself durable.
    const int dir = ::open(path.parent_path().empty() ? "." : path.parent_path().c_str(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

bool writeAtomically(const std::filesystem::path& path, std::string_view bytes,
                     unsigned permissions) {
    // Only std::system_error becomes false; other exceptions, such as std::bad_alloc, still
    // propagate.
    try {
        replaceAtomically(path, bytes, permissions);
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

std::filesystem::path keepBeside(const std::filesystem::path& file, std::string_view tag) {
    const std::string name = file.filename().string() + "." + std::string(tag);
    for (int n = 1;; ++n) {
        const std::filesystem::path kept =
            file.parent_path() / (n == 1 ? name : name + "-" + std::to_string(n));
        // For "events.json" and tag "old", this tries "events.json.old", then after EEXIST
        // "events.json.old-2", and so on.
        if (::link(file.c_str(), kept.c_str()) == 0) {
            return kept;
        }
        if (errno == EEXIST) {
            continue;
        }
        // No second name (a file system without links, or a file the link rules protect).
        if (::rename(file.c_str(), kept.c_str()) == 0) {
            return kept;
        }
        fail(errno, "Could not keep " + file.string() + " as " + kept.string());
    }
}

std::string unreadableTag(TimePoint now) {
    std::string stamp = IsoDate::format(now);
    std::erase_if(stamp, [](char c) { return c == '-' || c == ':'; });
    return "unreadable-" + stamp;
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
        // symlink_status does not follow links, so a link with a matching name is left in place.
        if (ours && it->symlink_status(ignored).type() == std::filesystem::file_type::regular) {
            std::filesystem::remove(it->path(), ignored);
        }
    }
}

} // namespace korvane::FileIO
