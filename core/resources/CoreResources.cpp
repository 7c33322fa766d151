#include "resources/CoreResources.hpp"

#include "runtime/FatalError.hpp"

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

namespace korvane::CoreResources {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> executableDir() {
    std::error_code error;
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

std::optional<fs::path> bundleDir() {
    if (const char* env = std::getenv("KORVANE_BUNDLE"); env != nullptr && *env != '\0') {
        // An explicit choice: a wrong path is an error, not a reason to use another bundle.
        return isDir(env) ? std::optional<fs::path>(env) : std::nullopt;
    }
    std::vector<fs::path> parents;
    const auto exeDir = executableDir();
    if (exeDir) {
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
            return candidate.lexically_normal();
        }
    }
    return std::nullopt;
}

fs::path requireBundle() {
    auto bundle = bundleDir();
    if (!bundle) {
        throw FatalError("unable to find bundle named Korvane_KorvaneCore");
    }
    return *bundle;
}

std::optional<fs::path> dir(std::string_view name) {
    const auto bundle = bundleDir();
    if (!bundle) {
        return std::nullopt;
    }
    for (const fs::path& candidate : {*bundle / "Resources" / name, *bundle / name}) {
        if (isDir(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::vector<fs::path> jsonFiles(std::string_view name) {
    const auto folder = dir(name);
    if (!folder) {
        return {};
    }
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::directory_iterator it(*folder, error), end; !error && it != end; it.increment(error)) {
        if (it->path().extension() == ".json") {
            files.push_back(it->path());
        }
    }
    if (error) {
        return {};
    }
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        return a.filename().string() < b.filename().string();
    });
    return files;
}

} // namespace korvane::CoreResources
