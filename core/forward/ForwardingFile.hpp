#pragma once

#include "forward/ForwardTarget.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// forwarding.json in the data folder: the forwarding targets and their last results. Target
// addresses hold secrets, so the file is readable by its owner only (0600) and kept out of
// settings.json.
namespace korvane::ForwardingFile {

inline constexpr const char* fileName = "forwarding.json";

struct Contents {
    std::vector<ForwardTarget> targets;
    // What went wrong reading the file, for the user; absent when it read cleanly or is missing.
    std::optional<std::string> problem;
    bool damaged = false; // some or all of the file could not be read
};

// The targets the file holds; a target that cannot be read costs only itself.
Contents read(const std::filesystem::path& folder);

// The same, for the process that will write the file: a damaged file is first renamed beside
// (forwarding.json.unreadable-<time>) so no save can destroy it, and a file that others may read
// is made private.
Contents takeOver(const std::filesystem::path& folder, TimePoint now);

// Atomic write, 0600; false when it failed.
bool save(const std::filesystem::path& folder, const std::vector<ForwardTarget>& targets);

} // namespace korvane::ForwardingFile
