// korvane settings [KEY VALUE]: prints the settings, or sets one as the settings window
// would.
#include "Commands.hpp"
#include "DataFolder.hpp"
#include "Format.hpp"
#include "Messages.hpp"

#include "present/SettingsText.hpp"

#include <CLI/CLI.hpp>
#include <memory>
#include <ostream>

namespace korvane {

namespace {

void printSettings(CliContext& context) {
    const Settings settings = DataFolder::readSettings(context);
    // Each name is padded to 25 columns, then the value is printed as SettingsText prints it.
    for (const auto& field : SettingFields::all()) {
        context.out << Format::padded(std::string(field.name), 25)
                    << SettingsText::print(settings, field) << "\n";
    }
}

void changeSetting(CliContext& context, const std::string& name, const std::string& value) {
    // An unknown name is rejected before the data folder is taken.
    const SettingFields::Field* field = SettingFields::find(name);
    if (field == nullptr) {
        usageError(context, SettingsText::unknownSetting(name));
        return;
    }
    DataFolder::whileOwning(context, [&] {
        Settings settings = DataFolder::openSettings(context);
        try {
            // A bad value returns before saving, so the settings file is left unchanged.
            SettingsText::parse(settings, *field, value);
        } catch (const SettingsText::BadValue& error) {
            usageError(context, error.what());
            return;
        }
        if (DataFolder::saveSettings(context, settings)) {
            // Prints only after a successful save, with the value printed back from the parsed
            // settings rather than as typed.
            context.out << name << " " << SettingsText::print(settings, *field) << "\n";
        }
    });
}

} // namespace

void addSettingsCommand(CLI::App& app, CliContext& context) {
    auto* settings = app.add_subcommand("settings", std::string(Messages::helpSettings));
    auto key = std::make_shared<std::string>();
    auto value = std::make_shared<std::string>();
    auto* keyOption = settings->add_option("key", *key, std::string(Messages::helpSettingsKey));
    auto* valueOption =
        settings->add_option("value", *value, std::string(Messages::helpSettingsValue));
    settings->callback([&context, key, value, keyOption, valueOption] {
        // No key prints all settings, a key with a value changes it, and a key alone is a usage
        // error.
        if (keyOption->count() == 0) {
            printSettings(context);
        } else if (valueOption->count() > 0) {
            changeSetting(context, *key, *value);
        } else {
            usageError(context, std::string(Messages::settingsNeedsKeyValue));
        }
    });
}

} // namespace korvane
