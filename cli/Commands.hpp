#pragma once

#include "Cli.hpp"

#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace korvane {

// A wrong use of a command, in the tool's words, on stderr with exit status 2.
void usageError(CliContext& context, const std::string& message);
// A command that could not do its work: the reason on stderr, exit status 1.
void fail(CliContext& context, const std::string& message);

// The id a number of the last listing or a full id names; nullopt, with the command failed for
// the reason, otherwise.
std::optional<std::string> resolveID(CliContext& context, const std::string& argument);
// The ids of every argument that names one; each that names nothing fails the command.
std::vector<std::string> resolveIDs(CliContext& context, const std::vector<std::string>& arguments);

// Registers every subcommand on the app; a command that fails sets context.exitCode.
void addCommands(CLI::App& app, CliContext& context);

// One registration function per command group, each in its own file.
void addResourcesCommand(CLI::App& app, CliContext& context);
// sources, feeds add, feeds remove
void addSourceCommands(CLI::App& app, CliContext& context);
// list, history, show, dismiss and clear over the data folder (StoreCommands.cpp).
void addStoreCommands(CLI::App& app, CliContext& context);
void addSettingsCommand(CLI::App& app, CliContext& context);
// scan and watch: live scans into the data folder (ScanCommands.cpp).
void addScanCommands(CLI::App& app, CliContext& context);
void addScoreCommand(CLI::App& app, CliContext& context);
// export (ExportCommand.cpp).
void addExportCommand(CLI::App& app, CliContext& context);
// feeds import and feeds export, under the feeds command of addSourceCommands.
void addFeedListCommands(CLI::App& app, CliContext& context);
// watch-list, snooze and wake (TriageCommands.cpp).
void addTriageCommands(CLI::App& app, CliContext& context);
// forward add, list, remove and test.
void addForwardCommands(CLI::App& app, CliContext& context);
} // namespace korvane
