/*
 * Locates the resource bundle folder and the JSON files within it. bundleDir tries a chosen path
 * alone, or else, in order, <exe dir>/../share/korvane, a build-time parent when
 * KORVANE_BUILD_BUNDLE_PARENT is defined, and the executable's own folder, taking the first that
 * holds the bundle. dir() and jsonFiles() then resolve named folders inside the found bundle.
 * Filesystem calls report through error_code, and an error becomes an absent or empty result
 * rather than an exception.
 */
#include "resources/CoreResources.hpp"

#include "runtime/FatalError.hpp"

#include <algorithm>

namespace korvane::CoreResources {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> executableDir() {
    std::error_code error;
    // On Linux /proc/self/exe links to the running executable; where it cannot be read, only the
    // build-time parent is left to search.
    const fs::path exe = fs::read_symlink("/proc/self/exe", error);
    if (error) {
        return std::nullopt;
    }
    return exe.parent_path();
}

bool isDir(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

} // namespace

std::optional<fs::path> bundleDir(const std::optional<fs::path>& chosen) {
    if (chosen) {
        // An explicit choice: a wrong path is an error, not a reason to use another bundle.
        return isDir(*chosen) ? chosen : std::nullopt;
    }
    std::vector<fs::path> parents;
    const auto exeDir = executableDir();
    if (exeDir) {
        // The installed layout is tried before the build tree, so an installed copy wins.
        parents.push_back(*exeDir / ".." / "share" / "korvane");
    }
#ifdef KORVANE_BUILD_BUNDLE_PARENT
    parents.emplace_back(KORVANE_BUILD_BUNDLE_PARENT);
#endif
    if (exeDir) {
        parents.push_back(*exeDir);
    }
    for (const auto& parent : parents) {
        const fs::path candidate = parent / bundleName;
        if (isDir(candidate)) {
            // lexically_normal folds the ".." away: /usr/bin/../share/korvane/… becomes
            // /usr/share/korvane/….
            return candidate.lexically_normal();
        }
    }
    return std::nullopt;
}

fs::path requireBundle(const std::optional<fs::path>& chosen) {
    auto bundle = bundleDir(chosen);
    if (!bundle) {
        throw FatalError("unable to find bundle named Korvane_KorvaneCore");
    }
    return *bundle;
}

std::optional<fs::path> dir(const fs::path& bundle, std::string_view name) {
    for (const fs::path& candidate : {bundle / "Resources" / name, bundle / name}) {
        if (isDir(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::vector<fs::path> jsonFiles(const fs::path& bundle, std::string_view name) {
    const auto folder = dir(bundle, name);
    if (!folder) {
        return {};
    }
    std::vector<fs::path> files;
    std::error_code error;
    // Iteration stops at the first error, and any error discards every file found, so a partial
    // listing is never returned.
    for (fs::directory_iterator it(*folder, error), end; !error && it != end; it.increment(error)) {
        if (it->path().extension() == ".json") {
            files.push_back(it->path());
        }
    }
    if (error) {
        return {};
    }
    // directory_iterator gives no set order; sorting by file name fixes the order files are loaded
    // in.
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        return a.filename().string() < b.filename().string();
    });
    return files;
}

} // namespace korvane::CoreResources
