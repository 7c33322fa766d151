#pragma once

#include "Cli.hpp"

#include "store/EventStore.hpp"

#include <functional>
#include <memory>

// The data folder the tray app uses (SettingsIO::supportDir()), as the commands that change it
// see it.
namespace korvane::DataFolder {

// Runs work while this process owns the folder. When another process owns it, prints why
// ("KorvaneDock is already running (pid N)"), sets the exit status 1 and skips work.
void whileOwning(CliContext& context, const std::function<void()>& work);

// The store over the folder, scoring with the bundled rules and entities.
std::unique_ptr<EventStore> openStore(Executor& executor, const Clock& clock, FetchFunction fetch);

// False, with the reason on the error stream and exit status 1, when the store's last save
// failed: what the command changed is not kept.
bool saved(CliContext& context, const EventStore& store);
// What the store could not read from events.json, on the error stream with exit status 1.
void reportLoadProblem(CliContext& context, const EventStore& store);

} // namespace korvane::DataFolder
