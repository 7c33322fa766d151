#include "Commands.hpp"
#include "DataFolder.hpp"
#include "Messages.hpp"

#include "resources/CoreResources.hpp"
#include "resources/EntityDB.hpp"
#include "resources/Rules.hpp"

#include <CLI/CLI.hpp>
#include <ostream>

namespace korvane {

void addResourcesCommand(CLI::App& app, CliContext& context) {
    auto* command = app.add_subcommand("resources", std::string(Messages::helpResources));
    command->callback([&context] {
        // Loaded the way the tray app loads them, so a bundle that would stop the app fails here.
        const auto bundle = DataFolder::bundle(context);
        const Rules rules = Rules::loadBundled(bundle);
        const EntityDB entities = EntityDB::loadBundled(bundle);
        context.out << message(Messages::resourcesSummary, bundle.string(), rules.eventTypes.size(),
                               rules.floors.size(),
                               CoreResources::jsonFiles(bundle, "entities").size(),
                               entities.count());
    });
}

} // namespace korvane
