#include "Commands.hpp"
#include "DataFolder.hpp"

#include "fetch/OPML.hpp"
#include "model/FeedTitles.hpp"
#include "model/SettingsIO.hpp"
#include "runtime/Clock.hpp"
#include "runtime/FileIO.hpp"

#include <CLI/CLI.hpp>
#include <memory>
#include <ostream>

namespace korvane {

namespace {

void fail(CliContext& context, const std::string& message) {
    context.err << message << "\n";
    context.exitCode = 1;
}

void importFeeds(const std::string& file, CliContext& context) {
    const auto document = FileIO::readAll(file);
    if (!document) {
        fail(context, "Could not read " + file);
        return;
    }
    std::vector<OPML::Feed> feeds;
    try {
        feeds = OPML::parse(*document);
    } catch (const OPML::FormatError& error) {
        fail(context, file + ": " + error.what() + "; nothing was imported");
        return;
    }
    const auto folder = DataFolder::path(context);
    Settings settings = DataFolder::openSettings(context);
    const OPML::ImportPlan plan = OPML::plan(feeds, settings.extraFeeds);
    for (const OPML::Feed& feed : plan.added) {
        settings.extraFeeds.push_back(feed.url);
    }
    if (!plan.added.empty()) {
        if (!SettingsIO::saveTo(folder, settings)) {
            fail(context,
                 "Could not write settings.json in " + folder.string() + "; nothing was imported");
            return;
        }
        if (!FeedTitles::save(
                folder, OPML::titlesAfter(plan, settings.extraFeeds, FeedTitles::load(folder)))) {
            fail(context, "The feeds were added, but their titles could not be written to " +
                              (folder / "feedTitles.json").string());
        }
    }
    context.out << OPML::summary(plan) << "\n";
    for (const OPML::Skipped& skipped : plan.skipped) {
        context.out << "  skipped " << (skipped.url.empty() ? "(no address)" : skipped.url) << ": "
                    << skipped.reason << "\n";
    }
}

void exportFeeds(const std::string& output, CliContext& context) {
    const auto folder = DataFolder::path(context);
    const auto feeds =
        OPML::titled(DataFolder::readSettings(context).extraFeeds, FeedTitles::load(folder));
    const std::string document = OPML::write(feeds, context.clock.now());
    if (output.empty()) {
        context.out << document;
        return;
    }
    if (!FileIO::writeAtomically(output, document)) {
        fail(context, "Could not write " + output);
        return;
    }
    context.out << "Exported " << feeds.size() << (feeds.size() == 1 ? " feed to " : " feeds to ")
                << output << "\n";
}

} // namespace

void addFeedListCommands(CLI::App& app, CliContext& context) {
    CLI::App* feeds = app.get_subcommand("feeds");
    auto file = std::make_shared<std::string>();
    auto* importer = feeds->add_subcommand("import", "Add the feeds of an OPML file");
    importer->add_option("file", *file, "OPML file, as feed readers export it")->required();
    // Under the data folder's lock: a running app would overwrite the change at its next save.
    importer->callback([file, &context] {
        DataFolder::whileOwning(context, [&] { importFeeds(*file, context); });
    });

    auto output = std::make_shared<std::string>();
    auto* exporter = feeds->add_subcommand("export", "Write your feeds as an OPML 2.0 file");
    exporter->add_option("-o,--output", *output, "Write to this file, not standard output");
    exporter->callback([output, &context] { exportFeeds(*output, context); });
}

} // namespace korvane
