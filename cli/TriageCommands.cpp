// watch-list, snooze and wake: the watch terms and snoozing, as the tray app offers them.
#include "Commands.hpp"
#include "DataFolder.hpp"
#include "Format.hpp"
#include "Messages.hpp"
#include "ShortNumbers.hpp"

#include "present/IncidentText.hpp"
#include "present/SnoozeText.hpp"
#include "runtime/RunLoop.hpp"
#include "scoring/Watchlist.hpp"
#include "text/TextClean.hpp"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <memory>
#include <ostream>

namespace korvane {

namespace {

// A store over the folder that never scans: its run loop never runs.
void withStore(CliContext& context, const std::function<void(EventStore&)>& change) {
    // The lock is held for the whole change, so a running app cannot save its own settings over
    // the new list. The store is stopped before load problems are reported and before it is
    // destroyed.
    DataFolder::whileOwning(context, [&] {
        RunLoop loop;
        const auto store = DataFolder::openStore(context, loop, DataFolder::fetch(context));
        change(*store);
        store->stop();
        DataFolder::reportLoadProblem(context, *store);
    });
}

void listTerms(CliContext& context) {
    const Settings settings = DataFolder::readSettings(context);
    if (settings.watchTerms.empty()) {
        context.out << Messages::noWatchTerms;
        return;
    }
    // Counts are taken over current events only, not the history.
    const std::vector<CyberEvent> events = DataFolder::readEvents(context).events;
    std::size_t width = 0;
    for (const auto& term : settings.watchTerms) {
        // Padded by display length, not byte count, so terms with multi-byte characters still line
        // up.
        width = std::max(width, Format::displayLength(term));
    }
    for (const auto& term : settings.watchTerms) {
        const std::size_t count = Watchlist::countMatching(events, term);
        context.out << Format::padded(term, width) << "  " << IncidentText::currentIncidents(count)
                    << "\n";
    }
}

// Adds or removes a term, then re-scores every incident with the new list.
void changeTerms(CliContext& context, const std::string& argument, bool add) {
    // A term that trims to nothing is a usage error, and the store is never opened.
    const std::string term(TextClean::trimmed(argument));
    if (term.empty()) {
        usageError(context, std::string(Messages::watchListNeedsTerm));
        return;
    }
    withStore(context, [&](EventStore& store) {
        Settings settings = store.settings();
        auto& terms = settings.watchTerms;
        // findTerm returns the stored entry that matches, so the already-watched message and the
        // removal use the stored entry, not the typed text.
        const std::string* found = Watchlist::findTerm(terms, term);
        // Adding a term already watched is reported on standard output and is not an error;
        // removing an unknown term fails.
        if (add && found) {
            context.out << message(Messages::alreadyWatched, *found);
            return;
        }
        if (!add && !found) {
            fail(context, message(Messages::notInWatchList, term));
            return;
        }
        // Copied before the erase because found points into terms, which the erase changes.
        const std::string changed = add ? term : *found;
        if (add) {
            terms.push_back(term);
        } else {
            std::erase(terms, changed);
        }
        // The settings are handed back to the store first, then settingsChanged lets it apply the
        // new list before the save.
        store.setSettings(settings);
        store.settingsChanged();
        if (DataFolder::saved(context, store)) {
            // Counted after a successful save, against the store's events with the changed list.
            const std::size_t count = Watchlist::countMatching(store.events(), changed);
            context.out << message(add ? Messages::watching : Messages::noLongerWatching, changed,
                                   IncidentText::currentIncidents(count));
        }
    });
}

void snoozeIncident(CliContext& context, const std::string& argument, const std::string& word) {
    // The duration is checked before the ID is resolved, so a bad duration fails without touching
    // the short numbers or the store. The error lists the accepted words.
    const auto duration = SnoozeText::parse(word);
    if (!duration) {
        usageError(context, message(Messages::snoozeDurations, SnoozeText::words(), word));
        return;
    }
    const auto id = resolveID(context, argument);
    if (!id) {
        return;
    }
    withStore(context, [&](EventStore& store) {
        // An empty result means no current incident has that ID.
        const auto wakeAt = store.snooze(*id, *duration);
        if (!wakeAt) {
            fail(context, message(Messages::noCurrentIncidentWithID, Format::remote(*id)));
            return;
        }
        if (DataFolder::saved(context, store)) {
            const TimePoint now = context.clock.now();
            // A wake time nearer than the requested duration means the store shortened the snooze,
            // and the critical-incident text is used. Example: asking for 8 hours and getting a
            // wake one hour from now picks that text.
            context.out << message(*wakeAt - now < *duration ? Messages::snoozedCriticalIncident
                                                             : Messages::snoozedIncident,
                                   Format::remote(*id),
                                   SnoozeText::wakes(*wakeAt, now, context.environment.locale));
        }
    });
}

void wakeIncident(CliContext& context, const std::string& argument) {
    const auto id = resolveID(context, argument);
    if (!id) {
        return;
    }
    withStore(context, [&](EventStore& store) {
        // A false result covers any ID the store did not wake, reported as no snoozed incident
        // with that ID.
        if (!store.wake(*id)) {
            fail(context, message(Messages::noSnoozedIncidentWithID, Format::remote(*id)));
            return;
        }
        if (DataFolder::saved(context, store)) {
            context.out << message(Messages::wokeIncident, Format::remote(*id));
        }
    });
}

} // namespace

void addTriageCommands(CLI::App& app, CliContext& context) {
    auto* watchList = app.add_subcommand("watch-list", std::string(Messages::helpWatchList));
    // CLI11 runs the parent's callback after a subcommand's too, so terms are listed here only for
    // bare "watch-list"; otherwise "list" would print twice and add or remove would also list.
    watchList->callback([&context, watchList] {
        if (watchList->get_subcommands().empty()) {
            listTerms(context);
        }
    });
    watchList->add_subcommand("list", std::string(Messages::helpWatchListList))
        ->callback([&context] { listTerms(context); });
    // Shared by add and remove, since only one of them runs per invocation; the shared_ptr keeps
    // the string alive for CLI11 and the callbacks.
    auto term = std::make_shared<std::string>();
    auto* add = watchList->add_subcommand("add", std::string(Messages::helpWatchListAdd));
    add->add_option("term", *term, std::string(Messages::helpWatchListAddTerm))->required();
    add->callback([&context, term] { changeTerms(context, *term, true); });
    auto* remove = watchList->add_subcommand("remove", std::string(Messages::helpWatchListRemove));
    remove->add_option("term", *term, std::string(Messages::helpWatchListRemoveTerm))->required();
    remove->callback([&context, term] { changeTerms(context, *term, false); });

    auto* snooze = app.add_subcommand("snooze", std::string(Messages::helpSnooze));
    // incident is shared by snooze and wake in the same way, since only one of them runs.
    auto incident = std::make_shared<std::string>();
    auto duration = std::make_shared<std::string>();
    snooze->add_option("incident", *incident, std::string(Messages::helpSnoozeIncident))
        ->required();
    // The help for the duration is the list of accepted words itself.
    snooze->add_option("duration", *duration, SnoozeText::words())->required();
    snooze->callback(
        [&context, incident, duration] { snoozeIncident(context, *incident, *duration); });

    auto* wake = app.add_subcommand("wake", std::string(Messages::helpWake));
    wake->add_option("incident", *incident, std::string(Messages::helpWakeIncident))->required();
    wake->callback([&context, incident] { wakeIncident(context, *incident); });
}

} // namespace korvane
