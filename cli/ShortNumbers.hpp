#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The numbers 1, 2, 3... of the incidents the last list or history printed, so that
// "korvane show 3" needs no copied id. Kept in the data folder as the ids in printed order.
namespace korvane::ShortNumbers {

// Replaces the numbered ids; false when the file could not be written.
bool save(const std::filesystem::path& folder, const std::vector<std::string>& ids);

// What an argument names: the id of a number of the last listing, any other text as the id it
// is. The error says why a number names nothing.
struct Resolved {
    std::optional<std::string> id;
    std::string error;
};
Resolved resolve(const std::filesystem::path& folder, const std::string& argument);

} // namespace korvane::ShortNumbers
