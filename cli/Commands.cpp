#include "Commands.hpp"

#include <CLI/CLI.hpp>

namespace korvane {

void addCommands(CLI::App& app, CliContext& context) {
    addResourcesCommand(app, context);
    addSourceCommands(app, context);
    addStoreCommands(app, context);
    addSettingsCommand(app, context);
    addScanCommands(app, context);
    addScoreCommand(app, context);
}

} // namespace korvane
