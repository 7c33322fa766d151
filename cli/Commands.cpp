#include "Commands.hpp"

#include <CLI/CLI.hpp>

namespace korvane {

void addCommands(CLI::App& app, CliContext& context) {
    addResourcesCommand(app, context);
    addSourceCommands(app, context);
    addFeedListCommands(app, context);
    addStoreCommands(app, context);
    addSettingsCommand(app, context);
    addScanCommands(app, context);
    addScoreCommand(app, context);
    addExportCommand(app, context);
    addForwardCommands(app, context);
}

} // namespace korvane
