/*
 * Implements feeds import and feeds export over OPML. Import reads and parses the file, then plans
 * it against the extra feeds already in the settings. It appends the new URLs and saves the
 * settings, then the feed titles, all while holding the data folder's lock. Export reads the
 * settings without the lock, pairs each extra feed with its stored title and writes the OPML to
 * stdout or atomically to a file.
 */
#include "Commands.hpp"
#include "DataFolder.hpp"
#include "Messages.hpp"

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

void importFeeds(const std::string& file, CliContext& context) {
    const auto document = FileIO::readAll(file);
    if (!document) {
        fail(context, message(Messages::couldNotRead, file));
        return;
    }
    std::vector<OPML::Feed> feeds;
    try {
        // A malformed document imports nothing and leaves the settings untouched.
        feeds = OPML::parse(*document);
    } catch (const OPML::FormatError& error) {
        fail(context, message(Messages::nothingImported, file, error.what()));
        return;
    }
    const auto folder = DataFolder::path(context);
    // openSettings, not readSettings: this runs under the lock, so a faulty settings file is also
    // repaired.
    Settings settings = DataFolder::openSettings(context);
    const OPML::ImportPlan plan = OPML::plan(feeds, settings.extraFeeds);
    for (const OPML::Feed& feed : plan.added) {
        settings.extraFeeds.push_back(feed.url);
    }
    // Nothing is written when the plan adds no feed.
    if (!plan.added.empty()) {
        if (!SettingsIO::saveTo(folder, settings)) {
            fail(context, message(Messages::settingsNotWrittenNothingImported, folder.string()));
            return;
        }
        // Titles are saved after the settings. If they fail, the feeds stay imported and the
        // command ends with status 1, but the summary below is still printed.
        if (!FeedTitles::save(
                folder, OPML::titlesAfter(plan, settings.extraFeeds, FeedTitles::load(folder)))) {
            fail(context,
                 message(Messages::titlesNotWritten, (folder / "feedTitles.json").string()));
        }
    }
    context.out << OPML::summary(plan) << "\n";
    for (const OPML::Skipped& skipped : plan.skipped) {
        context.out << message(Messages::skippedFeed,
                               skipped.url.empty() ? std::string(Messages::noAddress) : skipped.url,
                               skipped.reason);
    }
}

void exportFeeds(const std::string& output, CliContext& context) {
    const auto folder = DataFolder::path(context);
    // Only reads the settings, so export runs without taking the lock and repairs nothing.
    const auto feeds =
        OPML::titled(DataFolder::readSettings(context).extraFeeds, FeedTitles::load(folder));
    const std::string document = OPML::write(feeds, context.clock.now());
    if (output.empty()) {
        context.out << document;
        return;
    }
    if (!FileIO::writeAtomically(output, document)) {
        fail(context, message(Messages::couldNotWrite, output));
        return;
    }
    context.out << message(feeds.size() == 1 ? Messages::exportedFeedOne
                                             : Messages::exportedFeedMany,
                           feeds.size(), output);
}

} // namespace

void addFeedListCommands(CLI::App& app, CliContext& context) {
    // Relies on addSourceCommands having registered "feeds" before this runs.
    CLI::App* feeds = app.get_subcommand("feeds");
    auto file = std::make_shared<std::string>();
    auto* importer = feeds->add_subcommand("import", std::string(Messages::helpFeedsImport));
    importer->add_option("file", *file, std::string(Messages::helpFeedsImportFile))->required();
    // Under the data folder's lock: a running app would overwrite the change at its next save.
    importer->callback([file, &context] {
        // When another process holds the folder, importFeeds never runs and the status is 1.
        DataFolder::whileOwning(context, [&] { importFeeds(*file, context); });
    });

    auto output = std::make_shared<std::string>();
    auto* exporter = feeds->add_subcommand("export", std::string(Messages::helpFeedsExport));
    exporter->add_option("-o,--output", *output, std::string(Messages::helpFeedsExportOutput));
    exporter->callback([output, &context] { exportFeeds(*output, context); });
}

} // namespace korvane
