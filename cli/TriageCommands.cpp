// watch-list, snooze and wake: the watch terms and snoozing, as the tray app offers them.
#include "Commands.hpp"
#include "DataFolder.hpp"
#include "Format.hpp"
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

void fail(CliContext& context, const std::string& message) {
    context.err << message << "\n";
    context.exitCode = 1;
}

// A store over the folder that never scans: its run loop never runs.
void withStore(CliContext& context, const std::function<void(EventStore&)>& change) {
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
        context.out << "No watch terms. Add one with: korvane watch-list add TERM\n";
        return;
    }
    const std::vector<CyberEvent> events = DataFolder::readEvents(context).events;
    std::size_t width = 0;
    for (const auto& term : settings.watchTerms) {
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
    const std::string term(TextClean::trimmed(argument));
    if (term.empty()) {
        usageError(context, "korvane watch-list: give a term, e.g. korvane watch-list add Okta");
        return;
    }
    withStore(context, [&](EventStore& store) {
        Settings settings = store.settings();
        auto& terms = settings.watchTerms;
        const std::string* found = Watchlist::findTerm(terms, term);
        if (add && found) {
            context.out << "Already watched: " << *found << "\n";
            return;
        }
        if (!add && !found) {
            fail(context, "Not in the watch list: " + term);
            return;
        }
        const std::string changed = add ? term : *found;
        if (add) {
            terms.push_back(term);
        } else {
            std::erase(terms, changed);
        }
        store.setSettings(settings);
        store.settingsChanged();
        if (DataFolder::saved(context, store)) {
            const std::size_t count = Watchlist::countMatching(store.events(), changed);
            context.out << (add ? "Watching " : "No longer watching ") << changed << " ("
                        << IncidentText::currentIncidents(count) << ")\n";
        }
    });
}

std::optional<std::string> resolveID(CliContext& context, const std::string& argument) {
    ShortNumbers::Resolved resolved = ShortNumbers::resolve(DataFolder::path(context), argument);
    if (!resolved.id) {
        fail(context, resolved.error);
    }
    return resolved.id;
}

void snoozeIncident(CliContext& context, const std::string& argument, const std::string& word) {
    const auto duration = SnoozeText::parse(word);
    if (!duration) {
        usageError(context,
                   "korvane snooze: snooze for " + SnoozeText::words() + ", not '" + word + "'");
        return;
    }
    const auto id = resolveID(context, argument);
    if (!id) {
        return;
    }
    withStore(context, [&](EventStore& store) {
        const auto wakeAt = store.snooze(*id, *duration);
        if (!wakeAt) {
            fail(context, "No current incident with id " + Format::remote(*id));
            return;
        }
        if (DataFolder::saved(context, store)) {
            const TimePoint now = context.clock.now();
            context.out << "Snoozed " << Format::remote(*id) << " ("
                        << SnoozeText::wakes(*wakeAt, now, context.environment.locale)
                        << (*wakeAt - now < *duration
                                ? "; a critical incident sleeps 8 hours at most"
                                : "")
                        << ")\n";
        }
    });
}

void wakeIncident(CliContext& context, const std::string& argument) {
    const auto id = resolveID(context, argument);
    if (!id) {
        return;
    }
    withStore(context, [&](EventStore& store) {
        if (!store.wake(*id)) {
            fail(context, "No snoozed incident with id " + Format::remote(*id));
            return;
        }
        if (DataFolder::saved(context, store)) {
            context.out << "Woke " << Format::remote(*id) << ".\n";
        }
    });
}

} // namespace

void addTriageCommands(CLI::App& app, CliContext& context) {
    auto* watchList = app.add_subcommand(
        "watch-list", "Watch your own words: list, add or remove a term (a product, a CVE id)");
    watchList->callback([&context, watchList] {
        if (watchList->get_subcommands().empty()) {
            listTerms(context);
        }
    });
    watchList->add_subcommand("list", "Each watch term with its number of current incidents")
        ->callback([&context] { listTerms(context); });
    auto term = std::make_shared<std::string>();
    auto* add = watchList->add_subcommand("add", "Watch a term; matching incidents always notify");
    add->add_option("term", *term, "Free text, matched as whole words, any case")->required();
    add->callback([&context, term] { changeTerms(context, *term, true); });
    auto* remove = watchList->add_subcommand("remove", "Stop watching a term");
    remove->add_option("term", *term, "A term of the list")->required();
    remove->callback([&context, term] { changeTerms(context, *term, false); });

    auto* snooze = app.add_subcommand(
        "snooze", "Hide an incident until the time passes or it gets worse: snooze 3 8h");
    auto incident = std::make_shared<std::string>();
    auto duration = std::make_shared<std::string>();
    snooze->add_option("incident", *incident, "Its number in the last list, or its id")->required();
    snooze->add_option("duration", *duration, SnoozeText::words())->required();
    snooze->callback(
        [&context, incident, duration] { snoozeIncident(context, *incident, *duration); });

    auto* wake = app.add_subcommand("wake", "Bring a snoozed incident back now");
    wake->add_option("incident", *incident, "Its number in the last list, or its id")->required();
    wake->callback([&context, incident] { wakeIncident(context, *incident); });
}

} // namespace korvane
