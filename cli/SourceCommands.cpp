#include "Commands.hpp"
#include "DataFolder.hpp"
#include "Format.hpp"

#include "ingestion/Ingestor.hpp"
#include "model/FeedTitles.hpp"
#include "present/FeedAddress.hpp"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <memory>
#include <ostream>

namespace korvane {

namespace {

struct Row {
    std::string id;
    std::string type;
    std::string name;
    std::string state;
};

bool contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

void printRows(std::ostream& out, const std::vector<Row>& rows) {
    std::size_t idWidth = 2;
    std::size_t typeWidth = 4;
    std::size_t nameWidth = 4;
    for (const Row& row : rows) {
        idWidth = std::max(idWidth, row.id.size());
        typeWidth = std::max(typeWidth, row.type.size());
        nameWidth = std::max(nameWidth, row.name.size());
    }
    const auto line = [&](const Row& row) {
        out << row.id << std::string(idWidth - row.id.size() + 2, ' ') << row.type
            << std::string(typeWidth - row.type.size() + 2, ' ') << row.name
            << std::string(nameWidth - row.name.size() + 2, ' ') << row.state << "\n";
    };
    line({"ID", "TYPE", "NAME", "STATE"});
    for (const Row& row : rows) {
        line(row);
    }
}

void listSources(CliContext& context) {
    const auto bundle = DataFolder::bundle(context);
    const Settings settings = DataFolder::readSettings(context);
    const auto state = [&](const std::string& id) {
        return contains(settings.disabledSourceIDs, id) ? "disabled" : "enabled";
    };
    std::vector<Row> rows;
    const auto config = Ingestor::loadConfig(bundle);
    if (config) {
        for (const Ingestor::Entry& entry : config->sources) {
            // An entry the scan cannot use (unknown type, missing key) is shown, not hidden.
            const bool usable = Ingestor::makeSource(entry, config->publisherAllowlist,
                                                     config->endpoints) != nullptr;
            rows.push_back(
                {entry.id, entry.type, entry.name, usable ? state(entry.id) : "unusable"});
        }
    } else {
        context.err << "sources.json in the resource bundle is missing or invalid; "
                       "only extra feeds are read\n";
        context.exitCode = 1;
    }
    for (const std::string& feed : settings.extraFeeds) {
        const std::string id = "extra:" + feed;
        rows.push_back({id, "extra", feed, state(id)});
    }
    printRows(context.out, rows);
}

void addFeed(const std::string& argument, CliContext& context) {
    const std::optional<std::string> accepted = FeedAddress::accepted(argument);
    if (!accepted) {
        usageError(context, "Not an http or https feed address: " + FeedAddress::trimmed(argument));
        return;
    }
    const std::string& feed = *accepted;
    Settings settings = DataFolder::openSettings(context);
    if (contains(settings.extraFeeds, feed)) {
        context.out << "Already in the list: " << feed << "\n";
        return;
    }
    settings.extraFeeds.push_back(feed);
    if (DataFolder::saveSettings(context, settings)) {
        context.out << "Added " << feed << "\n";
    }
}

void listFeeds(CliContext& context) {
    const auto folder = DataFolder::path(context);
    const Settings settings = DataFolder::readSettings(context);
    if (settings.extraFeeds.empty()) {
        context.out << "No extra feeds. Add one with: korvane feeds add URL\n";
        return;
    }
    const auto titles = FeedTitles::load(folder);
    for (const std::string& feed : settings.extraFeeds) {
        const auto title = titles.find(feed);
        context.out << feed
                    << (title != titles.end() && !title->second.empty()
                            ? "  " + Format::remote(title->second)
                            : "")
                    << "\n";
    }
}

void removeFeed(const std::string& argument, CliContext& context) {
    const std::string feed = FeedAddress::trimmed(argument);
    Settings settings = DataFolder::openSettings(context);
    if (std::erase(settings.extraFeeds, feed) == 0) {
        context.err << "Not in the list: " << feed << "\n";
        context.exitCode = 1;
        return;
    }
    if (DataFolder::saveSettings(context, settings)) {
        context.out << "Removed " << feed << "\n";
    }
}

} // namespace

void addSourceCommands(CLI::App& app, CliContext& context) {
    app.add_subcommand("sources", "List the configured sources and whether each is switched on")
        ->callback([&context] { listSources(context); });

    auto* feeds =
        app.add_subcommand("feeds", "Add, remove, import or export extra RSS or Atom feeds");
    feeds->require_subcommand(1);
    feeds->add_subcommand("list", "Print the extra feeds, one address a line, with its title")
        ->callback([&context] { listFeeds(context); });
    auto url = std::make_shared<std::string>();
    auto* add = feeds->add_subcommand("add", "Add a feed address (http or https)");
    add->add_option("url", *url, "Feed address")->required();
    // Under the data folder's lock: a running app would overwrite the change at its next save.
    add->callback(
        [url, &context] { DataFolder::whileOwning(context, [&] { addFeed(*url, context); }); });
    auto* remove = feeds->add_subcommand("remove", "Remove every entry of a feed address");
    remove->add_option("url", *url, "Feed address")->required();
    remove->callback(
        [url, &context] { DataFolder::whileOwning(context, [&] { removeFeed(*url, context); }); });
}

} // namespace korvane
