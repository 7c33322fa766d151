#pragma once

#include "model/Settings.hpp"
#include "runtime/Time.hpp"

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

// settings.json in the data folder. A value that cannot be read costs only its key; a file that
// cannot be read at all gives the defaults. Either way the caller learns what was refused.
namespace korvane::SettingsIO {

inline constexpr std::string_view fileName = "settings.json";

// What reading settings.json found wrong; empty when the file was fine or absent.
struct Report {
    std::vector<SettingsProblem> problems;
    // Where the file as it was is kept (open() only).
    std::optional<std::filesystem::path> keptAs;

    bool empty() const { return problems.empty(); }
    bool operator==(const Report&) const = default;
};

struct Loaded {
    Settings settings;
    Report report;
};

// The settings the bytes hold, on top of defaults.
Loaded decode(std::string_view bytes, const Settings& defaults = {});

// settings.json of the folder; the defaults when there is none.
Loaded read(const std::filesystem::path& folder, const Settings& defaults = {});

// read(), for the process that owns the folder: when the file had problems, it is kept beside
// (FileIO::keepBeside) and what was read is written in its place, so the keys that were fine stay
// and the next save cannot destroy what the user had.
Loaded open(const std::filesystem::path& folder, const Settings& defaults, TimePoint now);

// read(folder, defaults).settings.
Settings loadFrom(const std::filesystem::path& folder, const Settings& defaults = {});

// Atomic write of every key (optional ones only when set); false when it failed (the previous file
// stays).
bool saveTo(const std::filesystem::path& folder, const Settings& settings);

} // namespace korvane::SettingsIO
