#include "Commands.hpp"

#include <CLI/CLI.hpp>
#include <ostream>

namespace korvane {

void usageError(CliContext& context, const std::string& message) {
    context.err << message << "\n";
    context.exitCode = exitUsage;
}

void addCommands(CLI::App& app, CliContext& context) {
    addResourcesCommand(app, context);
    addSourceCommands(app, context);
    addFeedListCommands(app, context);
    addStoreCommands(app, context);
    addTriageCommands(app, context);
    addSettingsCommand(app, context);
    addScanCommands(app, context);
    addScoreCommand(app, context);
    addExportCommand(app, context);
    addForwardCommands(app, context);
}

} // namespace korvane
