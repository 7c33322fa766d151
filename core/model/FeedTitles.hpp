#pragma once

#include <filesystem>
#include <map>
#include <string>

// The titles of the user's extra feeds, kept beside the settings in feedTitles.json (an object of
// address to title) because settings.json holds addresses only. Titles come from imported feed
// lists; they only name feeds, so a missing or unreadable file simply means no titles.
namespace korvane::FeedTitles {

using Titles = std::map<std::string, std::string, std::less<>>;

Titles load(const std::filesystem::path& folder);
// Atomic write; false when it failed.
bool save(const std::filesystem::path& folder, const Titles& titles);

} // namespace korvane::FeedTitles
