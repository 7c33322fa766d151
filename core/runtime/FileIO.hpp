#pragma once

#include "runtime/Time.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::FileIO {

// The whole file, or absent when it cannot be read.
std::optional<std::string> readAll(const std::filesystem::path& path);

// Writes "<name>.tmp-<random>" in the same folder, syncs it and renames it over the target, so a
// reader sees either the old or the new content. Returns false on failure (the target is
// untouched).
bool writeAtomically(const std::filesystem::path& path, std::string_view bytes);

// Gives the file a second name in its folder, "<name>.unreadable-<time>" (UTC, as
// 20260301T081500Z, with "-2", "-3"... when taken), so that what it holds survives a later write
// of path: a hard link, else a rename. Absent when neither works.
std::optional<std::filesystem::path> keepBeside(const std::filesystem::path& path, TimePoint now);

// Removes the temporary files of writeAtomically for path that a writer killed mid-write left
// behind: regular files named exactly "<name>.tmp-" and ten lower-case letters or digits. Only
// safe while no other writer of path may be running. Failures are ignored.
void removeStaleTemporaries(const std::filesystem::path& path);

} // namespace korvane::FileIO
