#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace korvane::CoreResources {

inline constexpr std::string_view bundleName = "Korvane_KorvaneCore.bundle";

// The bundle folder: `chosen` when given (a front end's KORVANE_BUNDLE: the bundle folder itself,
// and an error when it is not a folder), else Korvane_KorvaneCore.bundle in
// <exe dir>/../share/korvane, the build tree, <exe dir>.
std::optional<std::filesystem::path> bundleDir(const std::optional<std::filesystem::path>& chosen);
// bundleDir(chosen), or FatalError "unable to find bundle named Korvane_KorvaneCore".
std::filesystem::path requireBundle(const std::optional<std::filesystem::path>& chosen);

// "Resources/<name>" inside the bundle, else "<name>"; the first that exists, else absent.
std::optional<std::filesystem::path> dir(const std::filesystem::path& bundle,
                                         std::string_view name);
// The "*.json" files (exact, case-sensitive extension) of dir(name), sorted by file name.
std::vector<std::filesystem::path> jsonFiles(const std::filesystem::path& bundle,
                                             std::string_view name);

} // namespace korvane::CoreResources
