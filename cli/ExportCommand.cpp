/*
 * Implements the export command. CLI11 fills a shared ExportOptions, and the callback takes the
 * format from --format or the output's extension. It then builds a time and severity filter and
 * reads events.json. It selects the matching events and history, renders them, and writes the text
 * to stdout or atomically to the output file. Any bad option fails the command before the data
 * folder is read.
 */
#include "Commands.hpp"
#include "DataFolder.hpp"
#include "Messages.hpp"

#include "present/Export.hpp"
#include "runtime/Clock.hpp"
#include "runtime/FileIO.hpp"
#include "store/EventsFile.hpp"

#include <CLI/CLI.hpp>
#include <memory>
#include <ostream>

namespace korvane {

namespace {

// An empty string means the option was not given.
struct ExportOptions {
    std::string format;
    std::string since;
    std::string severity;
    std::string output;
};

// --format, else the output file's extension.
std::optional<Export::Format> chosenFormat(const ExportOptions& options) {
    if (!options.format.empty()) {
        return Export::formatNamed(options.format);
    }
    const std::string extension = std::filesystem::path(options.output).extension().string();
    // The extension includes its dot, so "out.csv" yields "csv". Without --format or an extension,
    // e.g. when writing to stdout, there is no format and the export fails.
    return extension.empty() ? std::nullopt : Export::formatNamed(extension.substr(1));
}

std::optional<Export::Filter> chosenFilter(const ExportOptions& options, CliContext& context) {
    Export::Filter filter;
    if (!options.since.empty()) {
        const auto age = Export::parseAge(options.since);
        if (!age) {
            fail(context, std::string(Messages::sinceTakes));
            return std::nullopt;
        }
        // E.g. --since given an age of two days keeps entries raised after now minus two days.
        filter.raisedSince = context.clock.now() - *age;
    }
    if (!options.severity.empty()) {
        filter.severity = Export::parseSeverityFilter(options.severity);
        if (!filter.severity) {
            fail(context, std::string(Messages::severityTakes));
            return std::nullopt;
        }
    }
    return filter;
}

void exportIncidents(const ExportOptions& options, CliContext& context) {
    const auto format = chosenFormat(options);
    if (!format) {
        fail(context, std::string(Messages::exportNeedsFormat));
        return;
    }
    const auto filter = chosenFilter(options, context);
    if (!filter) {
        return;
    }
    // A load problem sets status 1, but the export still goes ahead with what was read.
    const EventsFile::Contents stored = DataFolder::readEvents(context);
    const auto entries = Export::select(stored.events, stored.history, *filter);
    const std::string text = Export::render(*format, entries, context.clock.now());
    if (options.output.empty()) {
        context.out << text;
        return;
    }
    // Written atomically, so a failed write leaves any existing file as it was.
    if (!FileIO::writeAtomically(options.output, text)) {
        fail(context, message(Messages::couldNotWrite, options.output));
        return;
    }
    // The singular message for exactly one entry, the plural for any other count, including 0.
    context.out << message(entries.size() == 1 ? Messages::exportedOne : Messages::exportedMany,
                           entries.size(), options.output);
}

} // namespace

void addExportCommand(CLI::App& app, CliContext& context) {
    // Shared so the options outlive this function; CLI11 writes into them and the callback reads
    // them after parse.
    auto options = std::make_shared<ExportOptions>();
    auto* command = app.add_subcommand("export", std::string(Messages::helpExport));
    command->add_option("--format", options->format, std::string(Messages::helpExportFormat));
    command->add_option("--since", options->since, std::string(Messages::helpExportSince));
    command->add_option("--severity", options->severity, std::string(Messages::helpExportSeverity));
    command->add_option("-o,--output", options->output, std::string(Messages::helpExportOutput));
    command->callback([options, &context] { exportIncidents(*options, context); });
}

} // namespace korvane
