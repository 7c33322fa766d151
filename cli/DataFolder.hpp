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

} // namespace korvane::DataFolder
