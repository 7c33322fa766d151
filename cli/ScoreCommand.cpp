// korvane score FILE: runs the pipeline over raw items and prints each incident's score details.
#include "Commands.hpp"
#include "DataFolder.hpp"
#include "Format.hpp"
#include "Messages.hpp"

#include "fetch/HTTP.hpp"
#include "model/RecordJson.hpp"
#include "present/ScoreDetails.hpp"
#include "runtime/Clock.hpp"
#include "text/TextMatch.hpp"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <sstream>
#include <stdexcept>

namespace korvane {

namespace {

// Filled in by the score options; the optional fields stay empty unless their option was given.
struct ScoreOptions {
    std::string file;
    bool json = false;
    std::optional<std::string> home;
    std::optional<std::string> watch;
    std::optional<std::string> now;
    std::optional<std::string> existing;
    bool rescoreAll = false;
};

// A problem with what the user passed; its text goes to stderr as it is.
struct InputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// All of a stream, up to the size of the largest response a scan accepts: an endless stream
// (a pipe from yes, /dev/zero) ends with a message instead of exhausting memory.
std::string readCapped(std::istream& in, const std::string& name) {
    std::string text;
    char buffer[1 << 16];
    // Reads 64 KiB at a time; the gcount test keeps the final partial chunk, for which read
    // reports failure.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        // Compared against the room that is left, not against text.size() plus the chunk, so the
        // sum cannot overflow; the message gives the limit in MiB.
        if (std::size_t(in.gcount()) > HTTP::maxResponseBytes - text.size()) {
            throw InputError(message(Messages::inputTooLarge, name, HTTP::maxResponseBytes >> 20));
        }
        text.append(buffer, std::size_t(in.gcount()));
    }
    // Only bad() counts as a read error; failing at end of input is the normal way the loop ends.
    if (in.bad()) {
        throw InputError(message(Messages::cannotReadIt, name));
    }
    return text;
}

std::string readInput(const std::string& file, const CliContext& context) {
    // "-" means standard input, which the context may lack.
    if (file == "-") {
        if (context.in == nullptr) {
            throw InputError(std::string(Messages::noStandardInput));
        }
        return readCapped(*context.in, std::string(Messages::standardInput));
    }
    // Opened in binary mode so the bytes arrive unchanged for the size check and the JSON parser.
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        throw InputError(message(Messages::cannotReadFile, file));
    }
    return readCapped(stream, file);
}

// A wrong option value: exit status 2.
struct UsageError : InputError {
    using InputError::InputError;
};

// Where the parser stopped, as an editor counts lines and columns.
std::string position(const std::string& text, std::size_t byte) {
    const std::string_view read = std::string_view(text).substr(0, std::min(byte, text.size()));
    const std::size_t line = 1 + std::size_t(std::count(read.begin(), read.end(), '\n'));
    const std::size_t lineStart = read.find_last_of('\n');
    const std::size_t column =
        Format::displayLength(read.substr(lineStart == std::string_view::npos ? 0 : lineStart + 1));
    return message(Messages::linePosition, line, std::max<std::size_t>(column, 1));
}

Json parseJson(const std::string& text, const std::string& name) {
    try {
        return Json::parse(text);
    } catch (const Json::parse_error& error) {
        // Empty or whitespace-only input gets its own message instead of a position.
        throw InputError(text.find_first_not_of(" \t\r\n") == std::string::npos
                             ? message(Messages::emptyJSON, name)
                             : message(Messages::invalidJSON, name, position(text, error.byte)));
    }
}

std::vector<RawItem> readItems(const std::string& file, const CliContext& context) {
    // Messages name standard input by its label rather than "-".
    const std::string name = file == "-" ? std::string(Messages::standardInput) : file;
    const Json json = parseJson(readInput(file, context), name);
    try {
        return RecordJson::rawItemsFromJson(json);
    } catch (const DecodeError& error) {
        throw InputError(message(Messages::fileError, name, error.what()));
    }
}

// A list of incidents, or an events file whose "events" holds one.
std::vector<CyberEvent> readExisting(const std::string& file, const CliContext& context) {
    // Unlike readItems, messages name the file exactly as given, "-" included.
    const Json json = parseJson(readInput(file, context), file);
    try {
        if (json.is_object() && json.contains("events")) {
            return RecordJson::eventsFromJson(json.at("events"));
        }
        if (!json.is_array()) {
            throw DecodeError(std::string(Messages::expectedIncidents));
        }
        return RecordJson::eventsFromJson(json);
    } catch (const DecodeError& error) {
        throw InputError(message(Messages::fileError, file, error.what()));
    }
}

// Splits on commas, trims spaces and tabs and drops empty parts, so " DE, ,fr " gives DE and fr;
// case is left as typed.
std::vector<std::string> countryList(const std::string& text) {
    std::vector<std::string> codes;
    std::stringstream stream(text);
    for (std::string code; std::getline(stream, code, ',');) {
        code.erase(0, code.find_first_not_of(" \t"));
        code.erase(code.find_last_not_of(" \t") + 1);
        if (!code.empty()) {
            codes.push_back(code);
        }
    }
    return codes;
}

// One block: the headline line, the why-line and the score details as the popover lists them.
void printIncident(std::ostream& out, const CyberEvent& event, const Rules& rules) {
    const ScoreBreakdown& b = event.breakdown;
    out << SeverityInfo::label(b.severity) << " " << ScoreDetails::score(b.total) << "  "
        << Format::remote(event.headline) << "\n";
    out << message(event.sources.size() == 1 ? Messages::scoredSourcesOne
                                             : Messages::scoredSourcesMany,
                   Format::remote(event.id), event.sources.size());
    if (!b.whyLine.empty()) {
        out << "  " << Format::remote(b.whyLine) << "\n";
    }
    const std::vector<ScoreDetails::Line> lines = ScoreDetails::lines(b, &rules);
    // Only term lines are aligned: points start two spaces after the longest term text, counted in
    // characters, not bytes, so term texts of 5 and 3 characters get 2 and 4 spaces.
    size_t width = 0;
    for (const auto& line : lines) {
        if (line.kind == ScoreDetails::Line::Kind::term) {
            width = std::max(width, TextMatch::characterCount(line.text));
        }
    }
    for (const auto& line : lines) {
        out << "    " << Format::remote(line.text);
        if (line.kind == ScoreDetails::Line::Kind::term) {
            out << std::string(width - TextMatch::characterCount(line.text) + 2, ' ')
                << line.points;
        }
        out << "\n";
    }
}

void runScore(const ScoreOptions& options, CliContext& context) {
    const std::vector<RawItem> items = readItems(options.file, context);
    const std::vector<CyberEvent> existing =
        options.existing ? readExisting(*options.existing, context) : std::vector<CyberEvent>{};
    TimePoint now = context.clock.now();
    // --now must parse as an ISO date; anything else is a usage error with exit status 2.
    if (options.now) {
        const auto parsed = IsoDate::parse(*options.now);
        if (!parsed) {
            throw UsageError(message(Messages::nowExpected, *options.now));
        }
        now = *parsed;
    }
    // --home and --watch override the stored settings only for this run; nothing here saves them.
    Settings settings = DataFolder::readSettings(context);
    if (options.home) {
        settings.homeCountry = *options.home;
    }
    if (options.watch) {
        settings.alsoWatch = countryList(*options.watch);
    }

    const auto pipeline = Composition::pipeline(DataFolder::bundle(context));
    std::vector<CyberEvent> events =
        pipeline->process(items, existing, settings, now, options.rescoreAll).events;
    // Highest total first, with equal totals ordered by id so the output is the same on every run.
    std::sort(events.begin(), events.end(), [](const CyberEvent& a, const CyberEvent& b) {
        if (a.breakdown.total != b.breakdown.total) {
            return a.breakdown.total > b.breakdown.total;
        }
        return a.id < b.id;
    });

    if (options.json) {
        // Indented by 2, and invalid UTF-8 is replaced instead of throwing.
        context.out << RecordJson::toJson(events).dump(2, ' ', false,
                                                       Json::error_handler_t::replace)
                    << "\n";
        return;
    }
    for (size_t i = 0; i < events.size(); ++i) {
        if (i > 0) {
            context.out << "\n";
        }
        printIncident(context.out, events[i], pipeline->engine().rules());
    }
}

} // namespace

void addScoreCommand(CLI::App& app, CliContext& context) {
    // Shared so the option targets outlive this function; the callback copies the pointer.
    auto options = std::make_shared<ScoreOptions>();
    CLI::App* command = app.add_subcommand("score", std::string(Messages::helpScore));
    command->add_option("FILE", options->file, std::string(Messages::helpScoreFILE))->required();
    command->add_flag("--json", options->json, std::string(Messages::helpScoreJson));
    command->add_option("--home", options->home, std::string(Messages::helpScoreHome));
    command->add_option("--watch", options->watch, std::string(Messages::helpScoreWatch));
    command->add_option("--now", options->now, std::string(Messages::helpScoreNow));
    command->add_option("--existing", options->existing, std::string(Messages::helpScoreExisting));
    command->add_flag("--rescore-all", options->rescoreAll,
                      std::string(Messages::helpScoreRescoreAll));
    command->callback([options, &context] {
        try {
            runScore(*options, context);
        } catch (const UsageError& error) {
            usageError(context, message(Messages::scoreError, error.what()));
        } catch (const InputError& error) {
            context.err << message(Messages::scoreError, error.what()) << "\n";
            context.exitCode = 1;
        }
    });
}

} // namespace korvane
