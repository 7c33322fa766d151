/*
 * Registers the incident commands, split into reading and changing. list, history and show read
 * the events file directly; list and history also save the order they print as short numbers,
 * which show, dismiss and restore resolve their arguments through. dismiss, clear and restore open
 * an EventStore under the data folder's lock with a run loop that never runs. They change it
 * through the store, and print confirmations only after DataFolder::saved reports the save went
 * through. The dismiss and restore commands each take either explicit incidents or a flag, never
 * both and never neither.
 */
#include "Commands.hpp"
#include "DataFolder.hpp"
#include "Format.hpp"
#include "Messages.hpp"
#include "ShortNumbers.hpp"

#include "fetch/URL.hpp"
#include "model/RecordJson.hpp"
#include "model/Region.hpp"
#include "present/FileProblemText.hpp"
#include "present/HistorySearch.hpp"
#include "present/IncidentText.hpp"
#include "present/RelativeTime.hpp"
#include "present/SSVCCard.hpp"
#include "present/ScoreDetails.hpp"
#include "present/SnoozeText.hpp"
#include "present/WhatChanged.hpp"
#include "runtime/RunLoop.hpp"
#include "scoring/Watchlist.hpp"
#include "store/EventStore.hpp"
#include "store/EventsFile.hpp"

#include <CLI/CLI.hpp>
#include <optional>
#include <ostream>

namespace korvane {

namespace {

using Format::padded;
using Format::Style;

// Reading

// The stored form with CISA's decisions beside it ("ssvc", most urgent first) when there are any.
Json incidentJson(const CyberEvent& event) {
    // The "ssvc" key is added only when SSVCCard gives something non-empty, so events without
    // decisions keep exactly their stored JSON.
    Json json = RecordJson::toJson(event);
    if (Json ssvc = SSVCCard::toJson(event); !ssvc.empty()) {
        json["ssvc"] = std::move(ssvc);
    }
    return json;
}

// Prints nothing, not even the heading, when the event has no SSVC rows.
void printSSVC(std::ostream& out, const CyberEvent& event, const Style& style) {
    const auto rows = SSVCCard::rows(event);
    if (rows.empty()) {
        return;
    }
    out << Messages::ssvcHeading;
    for (const auto& row : rows) {
        // Each row prints its three decision points, so rows must carry at least three.
        out << "  " << style.paint(row.decisionName, "1") << "  " << row.cve << " · "
            << row.points[0] << " · " << row.points[1] << " · " << row.points[2] << "\n";
        // The decided and KEV lines are optional; empty ones are skipped so no blank lines appear.
        for (const std::string* line : {&row.decided, &row.kev}) {
            if (!line->empty()) {
                out << "  " << *line << "\n";
            }
        }
        out << "  " << row.recordURL << "\n";
    }
}

// The incidents as a numbered table, the numbers kept for show and dismiss.
void printTable(CliContext& context, const std::vector<CyberEvent>& events, bool withSources) {
    // The IDs are saved in display order, so number n refers to events[n-1] of this very listing,
    // including an empty one, which saves an empty list.
    std::vector<std::string> ids;
    for (const auto& event : events) {
        ids.push_back(event.id);
    }
    // Failing to keep the numbers is only reported; the table is still printed, but numbers from
    // it cannot be resolved later.
    if (!ShortNumbers::save(DataFolder::path(context), ids)) {
        context.err << message(Messages::numbersNotKept, DataFolder::path(context).string());
    }
    const Style style(context.colour);
    const TimePoint now = context.clock.now();
    // Numbers are right-aligned to the widest one: with 12 events the width is 2, giving " 1"
    // through "12".
    const std::size_t numberWidth = std::to_string(events.size()).size();
    // Off a terminal the layout gets 0 instead of the column count, so piped output does not
    // depend on any window width.
    Format::Layout layout{"", context.terminal ? context.columns : 0, withSources};
    for (std::size_t i = 0; i < events.size(); ++i) {
        const std::string number = std::to_string(i + 1);
        layout.number = std::string(numberWidth - number.size(), ' ') + number;
        context.out << Format::incidentLine(events[i], now, style, context.environment.locale,
                                            layout)
                    << "\n";
    }
}

void listIncidents(CliContext& context, bool all, bool json) {
    EventsFile::Contents contents = DataFolder::readEvents(context);
    std::vector<CyberEvent> shown;
    // Events are moved out of the read contents, which are not used again. Without --all,
    // dismissed incidents are left out.
    for (auto& event : contents.events) {
        if (all || !event.dismissed) {
            shown.push_back(std::move(event));
        }
    }
    // JSON output bypasses the table, so it never saves short numbers, and with no incidents it
    // prints an empty array.
    if (json) {
        Json list = Json::array();
        for (const auto& event : shown) {
            list.push_back(incidentJson(event));
        }
        context.out << Format::jsonText(list) << "\n";
        return;
    }
    if (shown.empty()) {
        context.out << Messages::noCurrentIncidents;
    }
    // Also called with no incidents so the saved numbers are replaced, and old numbers no longer
    // point at incidents that were listed before.
    printTable(context, shown, true);
}

void searchHistory(CliContext& context, const std::vector<std::string>& words) {
    std::string query;
    for (const auto& word : words) {
        // The words are joined with single spaces; with no words the query is empty and goes to
        // HistorySearch as it is.
        query += (query.empty() ? "" : " ") + word;
    }
    const std::vector<CyberEvent> history = DataFolder::readEvents(context).history;
    const std::vector<CyberEvent> matches = HistorySearch::filter(history, query);
    if (matches.empty()) {
        // The empty-result text differs between an empty history and a search that matched
        // nothing.
        context.out << HistorySearch::nothingFound(history.empty()) << "\n";
    }
    // History matches are numbered too. findIncident also searches the history, so show can
    // resolve these numbers.
    printTable(context, matches, false);
}

bool isWebLink(const std::string& url) {
    const auto parts = URL::parse(url);
    // True only for http or https with a non-empty host. A parse failure or any other scheme gives
    // false.
    return parts && (parts->scheme == "http" || parts->scheme == "https") && !parts->host.empty();
}

// The current incident of that id, else the one in the history.
std::optional<CyberEvent> findIncident(CliContext& context, const std::string& id) {
    EventsFile::Contents contents = DataFolder::readEvents(context);
    // Current events are searched before the history, so an ID present in both resolves to the
    // current incident; the first match in each list wins.
    for (auto* list : {&contents.events, &contents.history}) {
        for (auto& event : *list) {
            if (event.id == id) {
                // Safe to move, since contents is a local copy that ends with this function.
                return std::move(event);
            }
        }
    }
    return std::nullopt;
}

// Severity, confirmation, country, age, dismissal, sources and link.
void printFacts(std::ostream& out, const CyberEvent& event, const Style& style, TimePoint now,
                std::string_view locale) {
    out << style.severity(event.severity()) << " · " << ConfirmationInfo::label(event.confirmation);
    if (event.country) {
        out << " · " << Format::remote(Region::name(*event.country));
    }
    out << message(Messages::raised, RelativeTime::format(event.raisedAt, now, locale));
    // The dismissal time is optional: a dismissed event without one prints the dismissed text
    // alone.
    if (event.dismissed) {
        out << Messages::dismissed
            << (event.dismissedAt ? " " + RelativeTime::format(*event.dismissedAt, now, locale)
                                  : "")
            << "\n";
    }
    // Shows the snooze only while it is still in effect at now; a passed wake time prints nothing.
    if (event.isSnoozed(now)) {
        out << message(Messages::snoozedUntil, SnoozeText::wakes(*event.snoozedUntil, now, locale));
    }
    for (const std::string& term : Watchlist::watchedTerms(event)) {
        out << message(Messages::watchedTerm, Format::remote(term));
    }
    out << message(Messages::sourcesLine,
                   Format::remote(IncidentText::sources(event.sourceNames())));
    // Only the links the app would open: a javascript:, file: or data: link is left out.
    if (isWebLink(event.url)) {
        out << Format::remote(event.url) << "\n";
    }
}

void printScoreDetails(std::ostream& out, const ScoreBreakdown& breakdown, const Style& style) {
    out << "\n" << ScoreDetails::title << "\n";
    for (const ScoreDetails::Line& line : ScoreDetails::lines(breakdown)) {
        // Term lines show their points, the total is painted bold with no points, and any other
        // kind prints its text alone.
        switch (line.kind) {
        case ScoreDetails::Line::Kind::term:
            out << "  " << line.points << " " << Format::remote(line.text) << "\n";
            break;
        case ScoreDetails::Line::Kind::total:
            out << "  " << style.paint(line.text, "1") << "\n";
            break;
        default:
            out << "  " << Format::remote(line.text) << "\n";
        }
    }
}

void showIncident(CliContext& context, const std::string& argument, bool json) {
    // resolveID maps a short number or an ID to an ID; on no result the command stops without
    // further output.
    const std::optional<std::string> id = resolveID(context, argument);
    if (!id) {
        return;
    }
    // The failure message names the resolved ID, not the typed argument.
    const std::optional<CyberEvent> found = findIncident(context, *id);
    if (!found) {
        fail(context, message(Messages::noIncidentWithID, Format::remote(*id)));
        return;
    }
    const CyberEvent& event = *found;
    if (json) {
        context.out << Format::jsonText(incidentJson(event)) << "\n";
        return;
    }
    const Style style(context.colour);
    std::ostream& out = context.out;
    out << style.paint(Format::remote(event.headline), "1") << "\n";
    printFacts(out, event, style, context.clock.now(), context.environment.locale);
    if (!event.summary.empty()) {
        out << "\n" << Format::remote(event.summary) << "\n";
    }
    if (const std::string why = IncidentText::whyRated(event); !why.empty()) {
        out << "\n" << Format::remote(why) << "\n";
    }
    // The heading depends on whether the severity rose: a rise names the old and new severities;
    // other changes use the plain since-last-seen text.
    if (const auto change = WhatChanged::since(event)) {
        out << "\n"
            << (change->rose() ? message(Messages::wentUp, WhatChanged::severities(*change))
                               : std::string(Messages::sinceLastSeen))
            << "\n";
        for (const std::string& line : change->lines) {
            out << "  " << Format::remote(line) << "\n";
        }
    }
    printSSVC(out, event, style);
    printScoreDetails(out, event.breakdown, style);
    // The ID closes the output dimmed, so it can be copied into later commands.
    out << "\n" << style.dim(message(Messages::idLine, Format::remote(event.id))) << "\n";
}

// Changing

// A store that never scans: the run loop never runs.
void withStore(CliContext& context, const std::function<void(EventStore&)>& change) {
    // The store is opened under the folder's lock and destroyed before the lock is released, so a
    // running app cannot save over the change. Load problems are reported after the change has
    // run.
    DataFolder::whileOwning(context, [&] {
        RunLoop loop;
        const auto store = DataFolder::openStore(context, loop, DataFolder::fetch(context));
        change(*store);
        DataFolder::reportLoadProblem(context, *store);
    });
}

void dismissCritical(CliContext& context, EventStore& store) {
    // Counted before the dismissal, since dismissing changes what pinnedCriticals returns; the
    // count is printed even when it is zero.
    const size_t count = store.pinnedCriticals().size();
    store.dismissAllCritical();
    // On a failed save nothing is printed here; DataFolder::saved reports the failure.
    if (!DataFolder::saved(context, store)) {
        return;
    }
    context.out << message(
        count == 1 ? Messages::dismissedCriticalOne : Messages::dismissedCriticalMany, count);
}

// Dismisses what it can of the named incidents and says which it could not.
void dismissSome(CliContext& context, EventStore& store, const std::vector<std::string>& ids) {
    std::vector<std::string> dismissed;
    for (const std::string& id : ids) {
        // Only current events are checked, so a history-only ID fails here. A failing ID does not
        // stop the others.
        const auto& events = store.events();
        if (std::none_of(events.begin(), events.end(),
                         [&](const CyberEvent& event) { return event.id == id; })) {
            fail(context, message(Messages::noCurrentIncidentWithID, Format::remote(id)));
            continue;
        }
        store.dismiss(id);
        dismissed.push_back(id);
    }
    // Nothing is saved when no ID matched. Confirmations follow only a successful save, so none
    // are printed for a dismissal that did not persist.
    if (dismissed.empty() || !DataFolder::saved(context, store)) {
        return;
    }
    for (const std::string& id : dismissed) {
        context.out << message(Messages::dismissedIncident, Format::remote(id));
    }
}

void dismissIncidents(CliContext& context, const std::vector<std::string>& arguments,
                      bool critical) {
    // Rejects both incidents with --critical and neither: with no incidents and no flag, true ==
    // true; with incidents and the flag, false == false.
    if (arguments.empty() == !critical) {
        usageError(context, std::string(Messages::dismissNeedsIncidents));
        return;
    }
    std::vector<std::string> ids = resolveIDs(context, arguments);
    // When resolving gave no IDs there is nothing to dismiss, so the store is never opened.
    if (!critical && ids.empty()) {
        return;
    }
    withStore(context, [&](EventStore& store) {
        if (critical) {
            dismissCritical(context, store);
        } else {
            dismissSome(context, store, ids);
        }
    });
}

void clearIncidents(CliContext& context) {
    withStore(context, [&](EventStore& store) {
        // Counted before clearAll, which changes what otherEvents returns; the singular message is
        // used only for exactly one.
        const size_t count = store.otherEvents().size();
        store.clearAll();
        if (!DataFolder::saved(context, store)) {
            return;
        }
        context.out << message(count == 1 ? Messages::dismissedOne : Messages::dismissedMany,
                               count);
    });
}

// Brings back the named dismissed incidents, or those of the last dismissal.
void restoreIncidents(CliContext& context, const std::vector<std::string>& arguments, bool last) {
    // Same rule as dismiss: either incidents or --last, not both and not neither.
    if (arguments.empty() == !last) {
        usageError(context, std::string(Messages::restoreNeedsIncidents));
        return;
    }
    std::vector<std::string> ids = resolveIDs(context, arguments);
    if (!last && ids.empty()) {
        return;
    }
    withStore(context, [&](EventStore& store) {
        if (last) {
            // With --last the IDs come from the store inside the lock, so they match the state
            // being changed.
            ids = store.lastDismissed();
            if (ids.empty()) {
                fail(context, std::string(Messages::nothingToRestore));
                return;
            }
        }
        std::vector<std::string> restorable;
        for (const std::string& id : ids) {
            const auto& events = store.events();
            // An ID is restorable only if it is a current event that is dismissed. Unknown or
            // undismissed IDs each fail, and the rest go ahead.
            if (std::none_of(events.begin(), events.end(), [&](const CyberEvent& event) {
                    return event.id == id && event.dismissed;
                })) {
                fail(context, message(Messages::noDismissedIncidentWithID, Format::remote(id)));
                continue;
            }
            restorable.push_back(id);
        }
        if (restorable.empty()) {
            return;
        }
        // All restorable IDs go to the store in one call, and are confirmed only after a
        // successful save.
        store.restore(restorable);
        if (!DataFolder::saved(context, store)) {
            return;
        }
        for (const std::string& id : restorable) {
            context.out << message(Messages::restoredIncident, Format::remote(id));
        }
    });
}

// Registration

void addReadingCommands(CLI::App& app, CliContext& context) {
    auto* list = app.add_subcommand("list", std::string(Messages::helpList));
    // The flags live in shared_ptrs because CLI11 writes through references to them after this
    // function returns; the callbacks keep them alive.
    auto all = std::make_shared<bool>(false);
    auto json = std::make_shared<bool>(false);
    list->add_flag("--all", *all, std::string(Messages::helpListAll));
    list->add_flag("--json", *json, std::string(Messages::helpListJson));
    list->callback([&context, all, json] { listIncidents(context, *all, *json); });

    auto* history = app.add_subcommand("history", std::string(Messages::helpHistory));
    auto words = std::make_shared<std::vector<std::string>>();
    // The words are an optional positional list, so history with no words searches with an empty
    // query.
    history->add_option("words", *words, std::string(Messages::helpHistoryWords));
    history->callback([&context, words] { searchHistory(context, *words); });

    auto* show = app.add_subcommand("show", std::string(Messages::helpShow));
    auto showID = std::make_shared<std::string>();
    // The same argument accepts a short number from the last list or history, or a full ID,
    // through resolveID.
    show->add_option("incident", *showID, std::string(Messages::helpShowIncident))->required();
    auto showJson = std::make_shared<bool>(false);
    show->add_flag("--json", *showJson, std::string(Messages::helpShowJson));
    show->callback([&context, showID, showJson] { showIncident(context, *showID, *showJson); });
}

void addChangingCommands(CLI::App& app, CliContext& context) {
    auto* dismiss = app.add_subcommand("dismiss", std::string(Messages::helpDismiss));
    auto dismissIDs = std::make_shared<std::vector<std::string>>();
    // Incidents are optional for the parser; dismissIncidents enforces that exactly one of them or
    // --critical is given.
    dismiss->add_option("incidents", *dismissIDs, std::string(Messages::helpDismissIncidents));
    auto critical = std::make_shared<bool>(false);
    dismiss->add_flag("--critical", *critical, std::string(Messages::helpDismissCritical));
    dismiss->callback(
        [&context, dismissIDs, critical] { dismissIncidents(context, *dismissIDs, *critical); });

    auto* clear = app.add_subcommand("clear", std::string(Messages::helpClear));
    clear->callback([&context] { clearIncidents(context); });

    auto* restore = app.add_subcommand("restore", std::string(Messages::helpRestore));
    auto restoreIDs = std::make_shared<std::vector<std::string>>();
    // Optional here as well; restoreIncidents requires either incidents or --last.
    restore->add_option("incidents", *restoreIDs, std::string(Messages::helpRestoreIncidents));
    auto last = std::make_shared<bool>(false);
    restore->add_flag("--last", *last, std::string(Messages::helpRestoreLast));
    restore->callback(
        [&context, restoreIDs, last] { restoreIncidents(context, *restoreIDs, *last); });
}

} // namespace

// Reading commands are registered before changing ones; the order only affects how they appear in
// help.
void addStoreCommands(CLI::App& app, CliContext& context) {
    addReadingCommands(app, context);
    addChangingCommands(app, context);
}

} // namespace korvane
