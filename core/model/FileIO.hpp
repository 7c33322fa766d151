#pragma once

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

} // namespace korvane::FileIO
