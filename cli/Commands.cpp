/*
 * Holds the helpers every command shares: reporting a usage error or a failure by writing to
 * context.err and setting context.exitCode, and resolving listing numbers or full ids through
 * ShortNumbers against the data folder. addCommands registers the command groups on the app in a
 * fixed order.
 */
#include "Commands.hpp"
#include "DataFolder.hpp"
#include "ShortNumbers.hpp"

#include <CLI/CLI.hpp>
#include <ostream>

namespace korvane {

void usageError(CliContext& context, const std::string& message) {
    context.err << message << "\n";
    context.exitCode = exitUsage;
}

void fail(CliContext& context, const std::string& message) {
    context.err << message << "\n";
    context.exitCode = exitFailure;
}

std::optional<std::string> resolveID(CliContext& context, const std::string& argument) {
    ShortNumbers::Resolved resolved = ShortNumbers::resolve(DataFolder::path(context), argument);
    // A failed lookup prints ShortNumbers' reason and sets exit status 1, but the command keeps
    // running unless it checks the result.
    if (!resolved.id) {
        fail(context, resolved.error);
    }
    return resolved.id;
}

std::vector<std::string> resolveIDs(CliContext& context,
                                    const std::vector<std::string>& arguments) {
    std::vector<std::string> ids;
    for (const std::string& argument : arguments) {
        // An argument that names nothing is dropped while the others are still collected; the
        // command ends with status 1 all the same.
        if (const auto id = resolveID(context, argument)) {
            ids.push_back(*id);
        }
    }
    return ids;
}

void addCommands(CLI::App& app, CliContext& context) {
    addResourcesCommand(app, context);
    addSourceCommands(app, context);
    // Must follow addSourceCommands: it adds import and export under the "feeds" command
    // registered there.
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
