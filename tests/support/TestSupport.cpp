/*
 * Filesystem and environment helpers for tests: a temporary folder owned by TempDir, an
 * environment variable restored by ScopedEnv, paths to fixture and corpus files from build-defined
 * directories, whole-file reads, and a scan of text for control characters.
 */
#include "TestSupport.hpp"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace korvane::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::random_device random;
    // create_directory returns false when the name already exists, so up to 100 random names are
    // tried before this gives up.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate =
            fs::temp_directory_path() / ("korvane-test-" + std::to_string(random()));
        if (fs::create_directory(candidate)) {
            m_path = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

// The error_code overloads are used so that destruction never throws.
TempDir::~TempDir() {
    std::error_code ignored;
    // Tests may leave read-only folders behind; make them writable so removal succeeds.
    for (auto it = fs::recursive_directory_iterator(m_path, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(m_path, ignored);
}

fs::path TempDir::write(const fs::path& relative, const std::string& content) const {
    const fs::path target = m_path / relative;
    fs::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary);
    out << content;
    return target;
}

// The previous value is saved before the variable is changed, so the destructor can restore it, or
// unset the variable if it was absent.
ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value)
    : m_name(std::move(name)) {
    if (const char* previous = std::getenv(m_name.c_str())) {
        m_previous = previous;
    }
    if (value) {
        ::setenv(m_name.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(m_name.c_str());
    }
}

ScopedEnv::~ScopedEnv() {
    if (m_previous) {
        ::setenv(m_name.c_str(), m_previous->c_str(), 1);
    } else {
        ::unsetenv(m_name.c_str());
    }
}

fs::path fixture(const std::string& relative) {
    return fs::path(KORVANE_TEST_FIXTURES) / relative;
}

std::optional<fs::path> corpusFile(const std::string& relative) {
    const fs::path path = fs::path(KORVANE_CORPUS_DIR) / relative;
    if (!fs::exists(path)) {
        return std::nullopt;
    }
    return path;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Returns the index of the first offending byte; for "a\tb" it returns 1. next() yields 0 past the
// end of the text, so a multi-byte sequence cut off by the end of the text is not matched.
std::optional<std::size_t> controlAt(std::string_view text, bool newlineAllowed) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const auto next = [&](std::size_t k) {
            return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0;
        };
        const bool c0 = byte < 0x20 && !(newlineAllowed && byte == '\n');
        // In UTF-8, the C1 controls U+0080 to U+009F are encoded as C2 80 to C2 9F.
        const bool c1 = byte == 0xC2 && next(1) >= 0x80 && next(1) <= 0x9F;
        // E2 80 AA to AE encode U+202A to U+202E, and E2 81 A6 to A9 encode U+2066 to U+2069.
        const bool bidi =
            byte == 0xE2 && ((next(1) == 0x80 && next(2) >= 0xAA && next(2) <= 0xAE) ||
                             (next(1) == 0x81 && next(2) >= 0xA6 && next(2) <= 0xA9));
        if (c0 || byte == 0x7F || c1 || bidi) {
            return i;
        }
    }
    return std::nullopt;
}

} // namespace korvane::test
