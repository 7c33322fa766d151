#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "model/ScanResult.hpp"
#include "model/Settings.hpp"

#include <stop_token>

namespace korvane::test {

// A fetch for stores under test: a scan that reaches no source.
inline ScanResult noSources(const Settings&, std::stop_token) {
    return {};
}

// A fresh folder under the system temp folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }
    // Writes a file below the folder (creating parents) and returns its path.
    std::filesystem::path write(const std::filesystem::path& relative,
                                const std::string& content) const;

private:
    std::filesystem::path m_path;
};

// Sets (or, with nullopt, unsets) an environment variable and restores it on destruction.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::optional<std::string>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_previous;
};

// The project's hand-made fixtures (tests/fixtures).
std::filesystem::path fixture(const std::string& relative);
// A real public document of ../shared/corpus, or absent when the corpus is not there.
std::optional<std::filesystem::path> corpusFile(const std::string& relative);
std::string readFile(const std::filesystem::path& path);

// Where text holds a byte below 0x20 (a newline too, unless allowed), DEL, a C1 control or a
// bidirectional embedding, override or isolate control; absent when it holds none.
std::optional<std::size_t> controlAt(std::string_view text, bool newlineAllowed = false);

} // namespace korvane::test
