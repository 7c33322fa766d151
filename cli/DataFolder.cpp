/*
 * Connects a CliContext to the data folder and the resource bundle, both named by
 * context.environment through Composition. It reads and opens the settings, opens the event store
 * and builds the ingestor's fetch. It also holds the folder's instance lock around a command's
 * work. Problems in files are written to context.err with exit status 1, while whatever could be
 * read is still returned.
 */
#include "DataFolder.hpp"
#include "Messages.hpp"

#include "model/SettingsIO.hpp"
#include "present/FileProblemText.hpp"
#include "present/SettingsText.hpp"
#include "runtime/Clock.hpp"
#include "runtime/InstanceLock.hpp"

#include <optional>
#include <ostream>

namespace korvane::DataFolder {

namespace {

void tell(CliContext& context, const SettingsIO::Report& report) {
    // One stderr line per entry SettingsText makes of the report; an empty report prints nothing.
    for (const std::string& line : SettingsText::reportLines(report)) {
        context.err << line << "\n";
    }
}

} // namespace

std::filesystem::path path(const CliContext& context) {
    return Composition::dataFolder(context.environment);
}

std::filesystem::path bundle(const CliContext& context) {
    return Composition::bundle(context.environment);
}

void whileOwning(CliContext& context, const std::function<void()>& work) {
    // Held in an optional so that only a failure to take the lock is caught and reported. An
    // exception from work propagates untouched. The lock is released when the function returns,
    // after work.
    std::optional<InstanceLock> lock;
    try {
        // Names the holder to other processes, e.g. "korvane watch".
        lock.emplace(path(context), "korvane " + context.command);
    } catch (const std::exception& error) {
        context.err << error.what() << "\n";
        context.exitCode = 1;
        return;
    }
    work();
}

Settings readSettings(CliContext& context) {
    SettingsIO::Loaded loaded =
        SettingsIO::read(path(context), Composition::defaultSettings(context.environment));
    tell(context, loaded.report);
    return std::move(loaded.settings);
}

Settings openSettings(CliContext& context) {
    SettingsIO::Loaded loaded = SettingsIO::open(
        path(context), Composition::defaultSettings(context.environment), context.clock.now());
    tell(context, loaded.report);
    return std::move(loaded.settings);
}

bool saveSettings(CliContext& context, const Settings& settings) {
    const std::filesystem::path folder = path(context);
    if (!SettingsIO::saveTo(folder, settings)) {
        context.err << message(Messages::couldNotWriteFile,
                               (folder / SettingsIO::fileName).string());
        context.exitCode = 1;
        return false;
    }
    return true;
}

FetchFunction fetch(const CliContext& context, Ingestor::FetchOptions options) {
    // Overwrites any dataFolder the caller set, so the cache always lives in this context's
    // folder.
    options.dataFolder = path(context);
    return ingestorFetch(context.clock, bundle(context), std::move(options));
}

std::unique_ptr<EventStore> openStore(CliContext& context, Executor& executor,
                                      FetchFunction fetch) {
    auto store =
        Composition::openStore({path(context), bundle(context)}, executor, context.clock,
                               std::move(fetch), Composition::defaultSettings(context.environment));
    // Settings problems the store met while opening are printed; the store is returned either way.
    tell(context, store->settingsReport());
    return store;
}

EventsFile::Contents readEvents(CliContext& context) {
    const std::filesystem::path file = path(context) / "events.json";
    EventsFile::Loaded loaded = EventsFile::load(file);
    // A load problem sets status 1, but the contents read so far are still returned for the caller
    // to use.
    if (loaded.problem) {
        context.err << FileProblemText::load(file, *loaded.problem, std::nullopt) << "\n";
        context.exitCode = 1;
    }
    return std::move(loaded.contents);
}

bool saved(CliContext& context, const EventStore& store) {
    if (!store.saveError()) {
        return true;
    }
    context.err << FileProblemText::save(store.eventsFile(), *store.saveError()) << "\n";
    context.exitCode = 1;
    return false;
}

void reportLoadProblem(CliContext& context, const EventStore& store) {
    if (const auto& problem = store.loadProblem()) {
        // keptAs tells where an unreadable file was kept, when it was.
        context.err << FileProblemText::load(store.eventsFile(), problem->problem, problem->keptAs)
                    << "\n";
        context.exitCode = 1;
    }
}

} // namespace korvane::DataFolder
