#pragma once

#include "model/Settings.hpp"

#include <filesystem>
#include <string_view>

namespace korvane::SettingsIO {

// $XDG_DATA_HOME/Korvane, else ~/.local/share/Korvane; created (with parents) on every call,
// a creation failure is ignored.
std::filesystem::path supportDir();

// settings.json in the support folder; defaults when missing, unreadable or invalid.
Settings load();
// Atomic write of all eleven keys; failures are ignored.
void save(const Settings& settings);

// The settings a settings.json holds; defaults when the bytes are not a valid settings object.
Settings decode(std::string_view bytes);

// The same, for an explicit folder.
Settings loadFrom(const std::filesystem::path& folder);
bool saveTo(const std::filesystem::path& folder, const Settings& settings);

} // namespace korvane::SettingsIO
