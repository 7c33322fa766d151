#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace korvane::CoreResources {

inline constexpr std::string_view bundleName = "Korvane_KorvaneCore.bundle";

// The bundle folder: $KORVANE_BUNDLE (the bundle folder itself), then
// Korvane_KorvaneCore.bundle in <exe dir>/../share/korvane, the build tree, <exe dir>.
std::optional<std::filesystem::path> bundleDir();
// bundleDir(), or FatalError "unable to find bundle named Korvane_KorvaneCore".
std::filesystem::path requireBundle();

// "Resources/<name>" inside the bundle, else "<name>"; the first that exists, else absent.
std::optional<std::filesystem::path> dir(std::string_view name);
// The "*.json" files (exact, case-sensitive extension) of dir(name), sorted by file name.
std::vector<std::filesystem::path> jsonFiles(std::string_view name);

} // namespace korvane::CoreResources
