/*
 * Registers the sources and feeds commands. The sources table joins four inputs: the bundle's
 * source config, the settings' disabled IDs and extra feeds, the stored source health and the
 * saved feed titles. It gives one padded row per configured source and one per extra feed. The
 * feeds subcommands list, add or remove extra feed addresses in the data folder's settings. Add
 * and remove run under the data folder's lock and confirm only once the settings are saved.
 */
#include "Commands.hpp"
#include "DataFolder.hpp"
#include "Format.hpp"
#include "Messages.hpp"

#include "ingestion/Ingestor.hpp"
#include "model/FeedTitles.hpp"
#include "present/FeedAddress.hpp"
#include "present/RelativeTime.hpp"
#include "store/SourceHealth.hpp"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <memory>
#include <ostream>

namespace korvane {

namespace {

// ID, TYPE, NAME, STATE, LAST SUCCESS, LAST RESULT.
using Row = std::array<std::string, 6>;

// Exact string comparison, so addresses that differ only in case or trailing slash count as
// different entries.
bool contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The first five columns are padded to the widest cell, header included, plus two spaces; the last
// column is not padded. Widths count the string's bytes.
void printRows(std::ostream& out, const std::vector<Row>& rows) {
    const Row header = {std::string(Messages::sourceHeaderID),
                        std::string(Messages::sourceHeaderType),
                        std::string(Messages::sourceHeaderName),
                        std::string(Messages::sourceHeaderState),
                        std::string(Messages::sourceHeaderLastSuccess),
                        std::string(Messages::sourceHeaderLastResult)};
    // Example: a header of "ID" (2) and IDs of lengths 3 and 7 give a width of 7, so "ID" is
    // followed by 7 - 2 + 2 = 7 spaces.
    std::array<std::size_t, 6> widths{};
    for (std::size_t i = 0; i < header.size(); ++i) {
        widths[i] = header[i].size();
    }
    for (const Row& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            widths[i] = std::max(widths[i], row[i].size());
        }
    }
    const auto line = [&](const Row& row) {
        std::string text;
        for (std::size_t i = 0; i < row.size(); ++i) {
            text += row[i];
            // No trailing padding after the last column, so lines end at their final cell's text.
            if (i + 1 < row.size()) {
                text += std::string(widths[i] - row[i].size() + 2, ' ');
            }
        }
        out << text << "\n";
    };
    line(header);
    for (const Row& row : rows) {
        line(row);
    }
}

// What the app's scans last found of the source, from the data folder.
std::pair<std::string, std::string> healthColumns(const SourceHealth::Entries& health,
                                                  const std::string& id, TimePoint now,
                                                  std::string_view locale) {
    // A source with no health entry has never been scanned, so both columns say so rather than
    // showing an empty cell.
    const SourceHealthEntry* entry = SourceHealth::find(health, id);
    if (!entry) {
        return {std::string(Messages::never), std::string(Messages::notRunYet)};
    }
    const std::string success = entry->lastSuccess
                                    ? RelativeTime::format(*entry->lastSuccess, now, locale)
                                    : std::string(Messages::never);
    // A failed scan with no recorded error still reports a failure, with the generic unknown-error
    // text. The error text goes through Format::remote because it came from outside.
    const std::string result =
        entry->ok ? std::string(Messages::resultOK)
                  : message(Messages::resultFailed, Format::remote(entry->lastError.value_or(
                                                        std::string(Messages::unknownError))));
    return {success, result};
}

void listSources(CliContext& context) {
    // Read-only, using readSettings and not the lock, so listing works while the app is running.
    const auto bundle = DataFolder::bundle(context);
    const Settings settings = DataFolder::readSettings(context);
    const SourceHealth::Entries health = SourceHealth::load(DataFolder::path(context));
    // Extra feeds are looked up under their "extra:"-prefixed row ID, so the disabled list must
    // hold that same prefixed form.
    const auto state = [&](const std::string& id) {
        return std::string(contains(settings.disabledSourceIDs, id) ? Messages::sourceDisabled
                                                                    : Messages::sourceEnabled);
    };
    std::vector<Row> rows;
    const auto add = [&](const std::string& id, const std::string& type, const std::string& name,
                         const std::string& stateText) {
        const auto [success, result] =
            healthColumns(health, id, context.clock.now(), context.environment.locale);
        rows.push_back({id, type, name, stateText, success, result});
    };
    // When the config cannot be loaded, the error is written and the exit code set to 1, but the
    // extra feeds are still listed below.
    const auto config = Ingestor::loadConfig(bundle);
    if (config) {
        for (const Ingestor::Entry& entry : config->sources) {
            // An entry the scan cannot use (unknown type, missing key) is shown, not hidden.
            const bool usable = Ingestor::makeSource(entry, config->publisherAllowlist,
                                                     config->endpoints) != nullptr;
            add(entry.id, entry.type, entry.name,
                usable ? state(entry.id) : std::string(Messages::sourceUnusable));
        }
    } else {
        context.err << Messages::sourcesConfigInvalid;
        context.exitCode = 1;
    }
    // A feed with no saved title, or an empty one, shows its address in the name column instead.
    const auto titles = FeedTitles::load(DataFolder::path(context));
    for (const std::string& feed : settings.extraFeeds) {
        const auto title = titles.find(feed);
        add("extra:" + feed, "extra",
            title != titles.end() && !title->second.empty() ? Format::remote(title->second) : feed,
            state("extra:" + feed));
    }
    // The table is printed even when it has no rows, giving just the header line.
    printRows(context.out, rows);
}

void addFeed(const std::string& argument, CliContext& context) {
    // accepted both checks and normalises the address, so the duplicate check and the saved entry
    // use the normalised form. A rejected argument is echoed only trimmed.
    const std::optional<std::string> accepted = FeedAddress::accepted(argument);
    if (!accepted) {
        usageError(context, message(Messages::notAFeedAddress, FeedAddress::trimmed(argument)));
        return;
    }
    const std::string& feed = *accepted;
    Settings settings = DataFolder::openSettings(context);
    // A duplicate is reported on standard output and leaves the exit code unchanged, so adding the
    // same feed twice is not an error.
    if (contains(settings.extraFeeds, feed)) {
        context.out << message(Messages::alreadyInList, feed);
        return;
    }
    settings.extraFeeds.push_back(feed);
    // The confirmation is printed only when the save succeeds. On failure the message comes from
    // saveSettings, not from here.
    if (DataFolder::saveSettings(context, settings)) {
        context.out << message(Messages::addedFeed, feed);
    }
}

void listFeeds(CliContext& context) {
    const auto folder = DataFolder::path(context);
    const Settings settings = DataFolder::readSettings(context);
    // Titles are loaded only when there is at least one feed to show.
    if (settings.extraFeeds.empty()) {
        context.out << Messages::noExtraFeeds;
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
    // Only trimmed, not normalised as in addFeed, so the argument must match the stored, already
    // normalised form exactly.
    const std::string feed = FeedAddress::trimmed(argument);
    Settings settings = DataFolder::openSettings(context);
    // std::erase removes every equal entry and returns how many went. Zero means the feed was not
    // in the list: an error with exit code 1, and nothing is saved.
    if (std::erase(settings.extraFeeds, feed) == 0) {
        context.err << message(Messages::notInList, feed);
        context.exitCode = 1;
        return;
    }
    if (DataFolder::saveSettings(context, settings)) {
        context.out << message(Messages::removedFeed, feed);
    }
}

} // namespace

void addSourceCommands(CLI::App& app, CliContext& context) {
    // Lists sources with no lock, since it only reads.
    app.add_subcommand("sources", std::string(Messages::helpSources))->callback([&context] {
        listSources(context);
    });

    auto* feeds = app.add_subcommand("feeds", std::string(Messages::helpFeeds));
    // Exactly one of list, add or remove must follow feeds; bare "feeds" is a usage error from
    // CLI11.
    feeds->require_subcommand(1);
    feeds->add_subcommand("list", std::string(Messages::helpFeedsList))->callback([&context] {
        listFeeds(context);
    });
    // CLI11 writes the parsed value through a reference to *url, so the string lives in a
    // shared_ptr that the callbacks keep alive after this function returns. Add and remove share
    // it, since only one of them runs per invocation.
    auto url = std::make_shared<std::string>();
    auto* add = feeds->add_subcommand("add", std::string(Messages::helpFeedsAdd));
    add->add_option("url", *url, std::string(Messages::helpFeedsAddUrl))->required();
    // Under the data folder's lock: a running app would overwrite the change at its next save.
    add->callback(
        [url, &context] { DataFolder::whileOwning(context, [&] { addFeed(*url, context); }); });
    auto* remove = feeds->add_subcommand("remove", std::string(Messages::helpFeedsRemove));
    remove->add_option("url", *url, std::string(Messages::helpFeedsRemoveUrl))->required();
    remove->callback(
        [url, &context] { DataFolder::whileOwning(context, [&] { removeFeed(*url, context); }); });
}

} // namespace korvane
