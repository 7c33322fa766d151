#include "Commands.hpp"
#include "DataFolder.hpp"
#include "Format.hpp"

#include "model/RecordJson.hpp"
#include "model/Region.hpp"
#include "model/SettingsIO.hpp"
#include "present/HistorySearch.hpp"
#include "present/RelativeTime.hpp"
#include "runtime/RunLoop.hpp"
#include "store/EventStore.hpp"
#include "store/EventsFile.hpp"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdio>
#include <optional>
#include <ostream>

namespace korvane {

namespace {

using Format::padded;
using Format::sourcesText;
using Format::Style;

std::filesystem::path eventsPath() {
    return SettingsIO::supportDir() / "events.json";
}

EventsFile::Contents readEvents() {
    return EventsFile::load(eventsPath()).value_or(EventsFile::Contents{});
}

void fail(CliContext& context, const std::string& message) {
    context.err << message << "\n";
    context.exitCode = 1;
}

std::string formatted(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

std::string formatted(const char* format, double first, double second) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, format, first, second);
    return buffer;
}

// Reading

void listIncidents(CliContext& context, bool all, bool json) {
    EventsFile::Contents contents = readEvents();
    std::vector<CyberEvent> shown;
    for (auto& event : contents.events) {
        if (all || !event.dismissed) {
            shown.push_back(std::move(event));
        }
    }
    if (json) {
        context.out << Format::jsonText(RecordJson::toJson(shown)) << "\n";
        return;
    }
    if (shown.empty()) {
        context.out << "No current incidents.\n";
        return;
    }
    const Style style(context.colour);
    const TimePoint now = context.clock.now();
    for (const auto& event : shown) {
        context.out << Format::incidentLine(event, now, style) << "\n";
    }
}

void searchHistory(CliContext& context, const std::vector<std::string>& words) {
    std::string query;
    for (const auto& word : words) {
        query += (query.empty() ? "" : " ") + word;
    }
    const std::vector<CyberEvent> history = readEvents().history;
    const std::vector<CyberEvent> matches = HistorySearch::filter(history, query);
    if (matches.empty()) {
        context.out << (history.empty() ? "No history yet.\n" : "No matches.\n");
        return;
    }
    const Style style(context.colour);
    const TimePoint now = context.clock.now();
    for (const auto& event : matches) {
        context.out << style.severity(event.severity(), 8) << "  "
                    << padded(RelativeTime::format(event.raisedAt, now), 13) << "  "
                    << event.headline << "  " << style.dim("[" + event.id + "]") << "\n";
    }
}

void showIncident(CliContext& context, const std::string& id, bool json) {
    const EventsFile::Contents contents = readEvents();
    const CyberEvent* found = nullptr;
    for (const auto* list : {&contents.events, &contents.history}) {
        for (const auto& event : *list) {
            if (!found && event.id == id) {
                found = &event;
            }
        }
    }
    if (!found) {
        fail(context, "No incident with id " + id);
        return;
    }
    const CyberEvent& event = *found;
    if (json) {
        context.out << Format::jsonText(RecordJson::toJson(event)) << "\n";
        return;
    }
    const ScoreBreakdown& score = event.breakdown;
    const Style style(context.colour);
    const TimePoint now = context.clock.now();
    std::ostream& out = context.out;

    out << style.paint(event.headline, "1") << "\n";
    out << style.severity(event.severity()) << " · " << ConfirmationInfo::label(event.confirmation);
    if (event.country) {
        out << " · " << Region::name(*event.country);
    }
    out << " · raised " << RelativeTime::format(event.raisedAt, now) << "\n";
    if (event.dismissed) {
        out << "Dismissed"
            << (event.dismissedAt ? " " + RelativeTime::format(*event.dismissedAt, now) : "")
            << "\n";
    }
    out << "Sources: " << sourcesText(event) << "\n";
    if (!event.url.empty()) {
        out << event.url << "\n";
    }
    if (!event.summary.empty()) {
        out << "\n" << event.summary << "\n";
    }
    if (!score.whyLine.empty()) {
        out << "\nWhy rated " << SeverityInfo::label(event.severity()) << ": " << score.whyLine
            << "\n";
    }
    out << "\nScore details\n";
    for (const auto& line : score.lines) {
        out << "  " << formatted("%+.0f", line.points) << " " << line.label << "\n";
    }
    out << "  "
        << formatted("Confirmation ×%.2f, region ×%.2f", score.confirmationMultiplier,
                     score.geoMultiplier)
        << "\n";
    for (const auto& floor : score.floors) {
        out << "  Floor: " << floor << "\n";
    }
    for (const auto& cap : score.caps) {
        out << "  Cap: " << cap << "\n";
    }
    out << "  " << style.paint(formatted("Total %.0f", score.total), "1") << "\n";
    out << "\n" << style.dim("id " + event.id) << "\n";
}

// Changing

// A store that never scans: the run loop never runs.
void withStore(CliContext& context, const std::function<void(EventStore&)>& change) {
    DataFolder::whileOwning(context, [&] {
        RunLoop loop;
        const auto store = DataFolder::openStore(loop, context.clock, ingestorFetch(context.clock));
        change(*store);
    });
}

void dismissIncident(CliContext& context, const std::optional<std::string>& id, bool critical) {
    if (id.has_value() == critical) {
        fail(context, "dismiss needs either an incident id or --critical");
        return;
    }
    withStore(context, [&](EventStore& store) {
        if (critical) {
            const size_t count = store.pinnedCriticals().size();
            store.dismissAllCritical();
            context.out << "Dismissed " << count << " critical incident" << (count == 1 ? "" : "s")
                        << ".\n";
            return;
        }
        const auto& events = store.events();
        if (std::none_of(events.begin(), events.end(),
                         [&](const CyberEvent& event) { return event.id == *id; })) {
            fail(context, "No current incident with id " + *id);
            return;
        }
        store.dismiss(*id);
        context.out << "Dismissed " << *id << ".\n";
    });
}

void clearIncidents(CliContext& context) {
    withStore(context, [&](EventStore& store) {
        const size_t count = store.otherEvents().size();
        store.clearAll();
        context.out << "Dismissed " << count << " incident" << (count == 1 ? "" : "s") << ".\n";
    });
}

// Settings

std::string joined(const std::vector<std::string>& list) {
    std::string text;
    for (const auto& item : list) {
        text += (text.empty() ? "" : ",") + item;
    }
    return text;
}

std::string settingText(const Settings& settings, Settings::Key key) {
    const auto flag = [](bool value) { return std::string(value ? "true" : "false"); };
    switch (key) {
    case Settings::Key::homeCountry:
        return settings.homeCountry;
    case Settings::Key::alsoWatch:
        return joined(settings.alsoWatch);
    case Settings::Key::startAtLogin:
        return flag(settings.startAtLogin);
    case Settings::Key::criticalReminderMinutes:
        return std::to_string(settings.criticalReminderMinutes);
    case Settings::Key::scanIntervalMinutes:
        return std::to_string(settings.scanIntervalMinutes);
    case Settings::Key::notifyHigh:
        return flag(settings.notifyHigh);
    case Settings::Key::disabledSourceIDs:
        return joined(settings.disabledSourceIDs);
    case Settings::Key::extraFeeds:
        return joined(settings.extraFeeds);
    case Settings::Key::onboarded:
        return flag(settings.onboarded);
    case Settings::Key::soundOnCritical:
        return flag(settings.soundOnCritical);
    case Settings::Key::appearance:
        return settings.appearance;
    }
    return {};
}

// Thrown for a value that does not suit its setting; what() is the message for the user.
struct BadValue : std::runtime_error {
    using std::runtime_error::runtime_error;
};

bool parseFlag(std::string_view name, const std::string& value) {
    if (value == "true" || value == "false") {
        return value == "true";
    }
    throw BadValue(std::string(name) + " takes true or false, not \"" + value + "\"");
}

long long parseInteger(std::string_view name, const std::string& value) {
    long long number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (value.empty() || error != std::errc() || end != value.data() + value.size()) {
        throw BadValue(std::string(name) + " takes a whole number of minutes, not \"" + value +
                       "\"");
    }
    return number;
}

// Comma-separated, blanks around items trimmed, empty items dropped.
std::vector<std::string> parseList(const std::string& value) {
    std::vector<std::string> list;
    size_t start = 0;
    while (start <= value.size()) {
        const size_t end = std::min(value.find(',', start), value.size());
        const size_t first = value.find_first_not_of(' ', start);
        if (first < end) {
            const size_t last = value.find_last_not_of(' ', end - 1);
            list.push_back(value.substr(first, last - first + 1));
        }
        start = end + 1;
    }
    return list;
}

std::string parseCountry(std::string_view name, const std::string& code) {
    if (!Region::isKnown(code)) {
        throw BadValue(std::string(name) + ": unknown country code \"" + code +
                       "\" (use a two-letter code such as AU or GB)");
    }
    return code;
}

void applySetting(Settings& settings, Settings::Key key, const std::string& value) {
    const std::string_view name = Settings::keyName(key);
    switch (key) {
    case Settings::Key::homeCountry:
        settings.homeCountry = parseCountry(name, value);
        break;
    case Settings::Key::alsoWatch:
        settings.alsoWatch.clear();
        for (const auto& code : parseList(value)) {
            settings.alsoWatch.push_back(parseCountry(name, code));
        }
        break;
    case Settings::Key::startAtLogin:
        settings.startAtLogin = parseFlag(name, value);
        break;
    case Settings::Key::criticalReminderMinutes:
        settings.criticalReminderMinutes = parseInteger(name, value);
        break;
    case Settings::Key::scanIntervalMinutes:
        settings.scanIntervalMinutes = parseInteger(name, value);
        break;
    case Settings::Key::notifyHigh:
        settings.notifyHigh = parseFlag(name, value);
        break;
    case Settings::Key::disabledSourceIDs:
        settings.disabledSourceIDs = parseList(value);
        break;
    case Settings::Key::extraFeeds:
        settings.extraFeeds = parseList(value);
        break;
    case Settings::Key::onboarded:
        settings.onboarded = parseFlag(name, value);
        break;
    case Settings::Key::soundOnCritical:
        settings.soundOnCritical = parseFlag(name, value);
        break;
    case Settings::Key::appearance:
        if (value != "system" && value != "light" && value != "dark") {
            throw BadValue("appearance takes system, light or dark, not \"" + value + "\"");
        }
        settings.appearance = value;
        break;
    }
}

void printSettings(CliContext& context) {
    const Settings settings = SettingsIO::load();
    for (const Settings::Key key : Settings::allKeys) {
        context.out << padded(std::string(Settings::keyName(key)), 25) << settingText(settings, key)
                    << "\n";
    }
}

void changeSetting(CliContext& context, const std::string& name, const std::string& value) {
    const auto key = std::find_if(Settings::allKeys.begin(), Settings::allKeys.end(),
                                  [&](Settings::Key k) { return Settings::keyName(k) == name; });
    if (key == Settings::allKeys.end()) {
        std::string known;
        for (const Settings::Key k : Settings::allKeys) {
            known += (known.empty() ? "" : ", ") + std::string(Settings::keyName(k));
        }
        fail(context, "Unknown setting \"" + name + "\"; the settings are " + known);
        return;
    }
    DataFolder::whileOwning(context, [&] {
        Settings settings = SettingsIO::load();
        try {
            applySetting(settings, *key, value);
        } catch (const BadValue& error) {
            fail(context, error.what());
            return;
        }
        if (!SettingsIO::saveTo(SettingsIO::supportDir(), settings)) {
            fail(context,
                 "Could not write " + (SettingsIO::supportDir() / "settings.json").string());
            return;
        }
        context.out << name << " " << settingText(settings, *key) << "\n";
    });
}

} // namespace

void addStoreCommands(CLI::App& app, CliContext& context) {
    auto* list = app.add_subcommand("list", "Current incidents in display order");
    auto all = std::make_shared<bool>(false);
    auto json = std::make_shared<bool>(false);
    list->add_flag("--all", *all, "Include dismissed incidents");
    list->add_flag("--json", *json, "Print the incidents as JSON");
    list->callback([&context, all, json] { listIncidents(context, *all, *json); });

    auto* history =
        app.add_subcommand("history", "Incidents of the last 30 days, searched by words");
    auto words = std::make_shared<std::vector<std::string>>();
    history->add_option("words", *words, "Words that must all occur in an incident");
    history->callback([&context, words] { searchHistory(context, *words); });

    auto* show = app.add_subcommand("show", "An incident's details and score breakdown");
    auto showId = std::make_shared<std::string>();
    show->add_option("id", *showId, "Incident id (see list)")->required();
    auto showJson = std::make_shared<bool>(false);
    show->add_flag("--json", *showJson, "Print the incident's record as JSON");
    show->callback([&context, showId, showJson] { showIncident(context, *showId, *showJson); });

    auto* dismiss = app.add_subcommand("dismiss", "Dismiss an incident, or every critical one");
    auto dismissId = std::make_shared<std::string>();
    auto* idOption = dismiss->add_option("id", *dismissId, "Incident id (see list)");
    auto critical = std::make_shared<bool>(false);
    dismiss->add_flag("--critical", *critical, "Dismiss every undismissed critical incident");
    dismiss->callback([&context, dismissId, idOption, critical] {
        dismissIncident(context, idOption->count() > 0 ? std::optional(*dismissId) : std::nullopt,
                        *critical);
    });

    auto* clear = app.add_subcommand("clear", "Dismiss every current incident");
    clear->callback([&context] { clearIncidents(context); });

    auto* settings = app.add_subcommand("settings", "Print the settings, or set one: KEY VALUE");
    auto key = std::make_shared<std::string>();
    auto value = std::make_shared<std::string>();
    auto* keyOption = settings->add_option("key", *key, "One of the eleven settings");
    auto* valueOption =
        settings->add_option("value", *value, "Its new value; lists are comma-separated");
    settings->callback([&context, key, value, keyOption, valueOption] {
        if (keyOption->count() == 0) {
            printSettings(context);
        } else if (valueOption->count() > 0) {
            changeSetting(context, *key, *value);
        } else {
            fail(context, "settings takes a key and its value, e.g. korvane settings notifyHigh "
                          "false");
        }
    });
}

} // namespace korvane
