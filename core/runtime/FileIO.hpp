#pragma once

#include "runtime/Time.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::FileIO {

// The whole file, or absent when it cannot be read.
std::optional<std::string> readAll(const std::filesystem::path& path);

// The whole file, with at least `spare` bytes of capacity left past its end for parsers that read
// ahead. Throws std::system_error, with errc::no_such_file_or_directory when there is no file.
std::string read(const std::filesystem::path& path, std::size_t spare = 0);

// Writes "<name>.tmp-<random>" in the same folder, syncs it and renames it over the target, so a
// reader sees either the old or the new content. The file gets the given permissions (less the
// umask) from its creation on, so a secret never sits in a file others can read. Throws
// std::system_error on failure (the target is untouched).
void replaceAtomically(const std::filesystem::path& path, std::string_view bytes,
                       unsigned permissions = 0644);
// replaceAtomically, with false for a failure.
bool writeAtomically(const std::filesystem::path& path, std::string_view bytes,
                     unsigned permissions = 0644);

// Removes the temporary files of writeAtomically for path that a writer killed mid-write left
// behind: regular files named exactly "<name>.tmp-" and ten lower-case letters or digits. Only
// safe while no other writer of path may be running. Failures are ignored.
void removeStaleTemporaries(const std::filesystem::path& path);

// Keeps the file under the name "<name>.<tag>" beside it ("<name>.<tag>-2", -3, ... when that is
// taken) and returns that path. The original name stays where the file system allows a second
// name, so a failure of what follows loses nothing; else the file is renamed. Throws
// std::system_error.
std::filesystem::path keepBeside(const std::filesystem::path& file, std::string_view tag);
// "unreadable-20260301T081500Z": the tag under which a file that could not be read is kept.
std::string unreadableTag(TimePoint now);

} // namespace korvane::FileIO
