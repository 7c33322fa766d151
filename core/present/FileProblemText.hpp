#pragma once

#include "store/EventsFile.hpp"

#include <filesystem>
#include <optional>
#include <string>

// What both front ends say when the events file did not load whole or could not be saved.
namespace korvane::FileProblemText {

// keptAs: where the original was kept, once a save replaced it.
std::string load(const std::filesystem::path& file, const EventsFile::Problem& problem,
                 const std::optional<std::filesystem::path>& keptAs);
// reason: the system's words, "No space left on device".
std::string save(const std::filesystem::path& file, const std::string& reason);

} // namespace korvane::FileProblemText
