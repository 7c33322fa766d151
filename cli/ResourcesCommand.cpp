#include "Commands.hpp"
#include "DataFolder.hpp"

#include "resources/CoreResources.hpp"
#include "resources/EntityDB.hpp"
#include "resources/Rules.hpp"

#include <CLI/CLI.hpp>
#include <ostream>

namespace korvane {

void addResourcesCommand(CLI::App& app, CliContext& context) {
    auto* command = app.add_subcommand(
        "resources", "Show the resource bundle in use and what its rule set and entity files hold");
    command->callback([&context] {
        // Loaded the way the tray app loads them, so a bundle that would stop the app fails here.
        const auto bundle = DataFolder::bundle(context);
        const Rules rules = Rules::loadBundled(bundle);
        const EntityDB entities = EntityDB::loadBundled(bundle);
        context.out << "Bundle: " << bundle.string() << "\n"
                    << "Event types: " << rules.eventTypes.size() << "\n"
                    << "Floors: " << rules.floors.size() << "\n"
                    << "Entity files: " << CoreResources::jsonFiles(bundle, "entities").size()
                    << "\n"
                    << "Entities: " << entities.count() << "\n";
    });
}

} // namespace korvane
