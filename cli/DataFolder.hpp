#pragma once

#include "Cli.hpp"

#include "ingestion/Ingestor.hpp"
#include "model/Settings.hpp"
#include "store/EventStore.hpp"
#include "store/EventsFile.hpp"

#include <filesystem>
#include <functional>
#include <memory>

// The data folder the tray app uses and the resource bundle, as the environment main read names
// them, and the settings and store over them.
namespace korvane::DataFolder {

std::filesystem::path path(const CliContext& context);
// FatalError "unable to find bundle named Korvane_KorvaneCore" when there is none.
std::filesystem::path bundle(const CliContext& context);

// Runs work while this process owns the folder. When another process owns it, prints why
// ("KorvaneDock is already running (pid N)"), sets the exit status 1 and skips work.
void whileOwning(CliContext& context, const std::function<void()>& work);

// The settings, for a command that only reads them. What could not be read goes to stderr.
Settings readSettings(CliContext& context);
// The settings, for a command that owns the folder: a file with problems is also kept beside and
// repaired (SettingsIO::open). What could not be read goes to stderr.
Settings openSettings(CliContext& context);
// Saves the settings; on failure says so on stderr, sets the exit status 1 and returns false.
bool saveSettings(CliContext& context, const Settings& settings);

// The real scan of the bundle's sources, with these options and the SSVC cache in the folder.
FetchFunction fetch(const CliContext& context, Ingestor::FetchOptions options = {});
// The store over the folder, scoring with the bundle's rules. What could not be read of
// settings.json goes to stderr.
std::unique_ptr<EventStore> openStore(CliContext& context, Executor& executor, FetchFunction fetch);

// What events.json holds, for a command that only reads it; what could not be read goes to
// stderr with exit status 1, and the rest is still returned.
EventsFile::Contents readEvents(CliContext& context);

// False, with the reason on the error stream and exit status 1, when the store's last save
// failed: what the command changed is not kept.
bool saved(CliContext& context, const EventStore& store);
// What the store could not read from events.json, on the error stream with exit status 1.
void reportLoadProblem(CliContext& context, const EventStore& store);

} // namespace korvane::DataFolder
