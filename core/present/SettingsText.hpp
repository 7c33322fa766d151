#pragma once

#include "model/Settings.hpp"
#include "model/SettingsIO.hpp"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The settings as text: typed on the command line, printed by `korvane settings`, and what the
// user is told about a settings.json that could not be read.
namespace korvane::SettingsText {

// A value that does not suit its setting; what() is the message for the user.
struct BadValue : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Sets the field from text, with exactly the choices the settings window offers: known country
// codes, the steppers' minutes, http or https feeds, "true" or "false", "system", "light" or
// "dark". Lists are comma-separated; blanks around items are trimmed and empty items dropped.
// Throws BadValue and leaves settings unchanged when the text does not suit.
void parse(Settings& settings, const SettingFields::Field& field, std::string_view text);
// The field's value as parse() reads it.
std::string print(const Settings& settings, const SettingFields::Field& field);

// "Unknown setting "x"; the settings are homeCountry, alsoWatch, ..."
std::string unknownSetting(std::string_view name);

// One line per refused key (or for the whole file), then the name the file was kept under.
std::vector<std::string> reportLines(const SettingsIO::Report& report);

} // namespace korvane::SettingsText
