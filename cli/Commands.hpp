#pragma once

#include "Cli.hpp"

namespace CLI {
class App;
}

namespace korvane {

// Registers every subcommand on the app; each sets context.exitCode when it fails.
void addCommands(CLI::App& app, CliContext& context);

} // namespace korvane
