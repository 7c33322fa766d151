#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::FileIO {

// The whole file, or absent when it cannot be read.
std::optional<std::string> readAll(const std::filesystem::path& path);

// Writes "<name>.tmp-<random>" in the same folder, syncs it and renames it over the target, so a
// reader sees either the old or the new content. Returns false on failure (the target is
// untouched). The file gets the given permissions (less the umask) from its creation on, so a
// secret never sits in a file others can read.
bool writeAtomically(const std::filesystem::path& path, std::string_view bytes,
                     unsigned permissions = 0644);

// Removes the temporary files of writeAtomically for path that a writer killed mid-write left
// behind: regular files named exactly "<name>.tmp-" and ten lower-case letters or digits. Only
// safe while no other writer of path may be running. Failures are ignored.
void removeStaleTemporaries(const std::filesystem::path& path);

// Renames a file that could not be read to "<name>.unreadable-<YYYYMMDD-HHMMSS>" (UTC) beside it,
// so that the next save cannot destroy what it held. The new path, or absent when the rename
// failed.
std::optional<std::filesystem::path> keepBeside(const std::filesystem::path& path,
                                                std::chrono::system_clock::time_point now);

} // namespace korvane::FileIO
