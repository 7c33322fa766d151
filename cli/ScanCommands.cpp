/*
 * Registers the scan and watch subcommands, which both open the event store while holding the data
 * folder and drive it from a RunLoop. scan checks sources.json, runs the loop until one refresh
 * ends, shows a progress line only on a terminal, waits for forwards still in flight, then prints
 * text or JSON and saves the store. watch starts the store's repeating scans, prints each
 * notification, reminder and held-back summary as one line, prints a summary whenever a scan ends,
 * and stops on signals. Forwarding links the store's notify decisions to a Forwarder, and its
 * finish has to run after the main loop has returned.
 */
#include "Commands.hpp"
#include "DataFolder.hpp"
#include "Format.hpp"
#include "Messages.hpp"
#include "StopSignals.hpp"

#include "forward/Forwarder.hpp"
#include "forward/TargetAddress.hpp"
#include "model/RecordJson.hpp"
#include "model/SettingsIO.hpp"
#include "present/AlertText.hpp"
#include "present/FileProblemText.hpp"
#include "runtime/RunLoop.hpp"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <ctime>
#include <memory>
#include <ostream>

namespace korvane {

namespace {

// Returns default options unless a race limit was given, in which case it becomes the fetch time
// limit.
Ingestor::FetchOptions fetchOptions(const CliContext& context) {
    Ingestor::FetchOptions options;
    if (context.raceSeconds) {
        options.timeLimitSeconds = *context.raceSeconds;
    }
    return options;
}

// The line that shows a running scan on a terminal, redrawn in place and erased at the end.
class ProgressLine {
public:
    // columns is the terminal width; draw fits each text to one less than this.
    ProgressLine(std::ostream& out, std::size_t columns)
        : m_out(out)
        , m_columns(columns) {}

    // "\r" returns to the start of the line and ESC[2K clears all of it, so a shorter text leaves
    // no tail of the previous one; m_drawn tells erase whether there is anything to clear.
    void draw(const std::string& text) {
        // One column short of the width, so the terminal never wraps the line.
        m_out << "\r\x1b[2K" << Format::fitted(text, m_columns - 1) << std::flush;
        m_drawn = true;
    }
    void draw(const Ingestor::Progress& progress) {
        std::string text = message(Messages::scanProgress, progress.done, progress.total);
        // The first waiting remote gets the waitingFor prefix and later ones follow after ", ", so
        // waiting remotes a and b add waitingFor + a + ", " + b after the counts.
        for (size_t i = 0; i < progress.waiting.size(); ++i) {
            text += (i == 0 ? std::string(Messages::waitingFor) : ", ") +
                    Format::remote(progress.waiting[i]);
        }
        draw(text);
    }
    // Does nothing when nothing was drawn, so output that never showed progress gets no escape
    // codes.
    void erase() {
        if (m_drawn) {
            m_out << "\r\x1b[2K" << std::flush;
            m_drawn = false;
        }
    }

private:
    std::ostream& m_out;
    std::size_t m_columns;
    bool m_drawn = false;
};

// Forwards the store's notify decisions as the app does; a failing target is reported as a line.
class Forwarding {
public:
    // A Forwarder problem is written to stderr but construction goes on, so the scan still runs.
    Forwarding(EventStore& store, RunLoop& loop, CliContext& context, std::ostream& report)
        : m_loop(loop)
        , m_forwarder(DataFolder::path(context), loop, context.clock) {
        if (const auto problem = m_forwarder.problem()) {
            context.err << *problem << std::endl;
        }
        // The callback captures this, so the store must not raise notify decisions after this
        // object is destroyed.
        store.setOnNotifyDecision([this](const CyberEvent& event) { m_forwarder.forward(event); });
        // The connection is kept in m_reports so deliveries keep being reported for as long as
        // this object lives; only failed deliveries print a line, and their URL is masked.
        m_reports = m_forwarder.delivered().connect([this, &report](const DeliveryResult& result) {
            if (result.error) {
                report << message(Messages::forwardingFailed, TargetAddress::masked(result.url),
                                  *result.error)
                       << std::endl;
            }
            // Quits only while finish is waiting, so deliveries that arrive during the scan itself
            // do not stop the loop early.
            if (m_finishing && m_forwarder.pending() == 0) {
                m_loop.quit();
            }
        });
    }

    // Runs the loop until every forward has come back, so none is lost when the process ends.
    void finish() {
        // With nothing pending the loop is not run, since no delivery would then arrive to quit
        // it.
        if (m_forwarder.pending() > 0) {
            m_finishing = true;
            m_loop.run();
        }
    }

private:
    RunLoop& m_loop;
    Forwarder m_forwarder;
    Connection m_reports;
    bool m_finishing = false;
};

// Two passes over the statuses: the first finds the widest displayed name so that every status
// line is padded to the same width.
void printScan(CliContext& context, const EventStore& store) {
    const Format::Style style(context.colour);
    std::size_t nameWidth = 0;
    for (const auto& status : store.statuses()) {
        nameWidth = std::max(nameWidth, Format::displayLength(Format::remote(status.name)));
    }
    if (store.statuses().empty()) {
        context.out << Messages::noSourcesOn;
    }
    for (const auto& status : store.statuses()) {
        context.out << Format::statusLine(status, nameWidth, style) << "\n";
    }
    context.out << "\n";
    const std::vector<const CyberEvent*> incidents = store.otherEvents();
    if (incidents.empty()) {
        context.out << Messages::noCurrentIncidents;
    }
    // now is read once, so every incident's age is measured from the same moment.
    const TimePoint now = context.clock.now();
    for (const CyberEvent* event : incidents) {
        context.out << Format::incidentLine(*event, now, style, context.environment.locale) << "\n";
    }
}

// Prints one object whose "statuses" and "events" arrays keep the store's order.
void printScanJson(CliContext& context, const EventStore& store) {
    Json statuses = Json::array();
    for (const auto& status : store.statuses()) {
        statuses.push_back(RecordJson::toJson(status));
    }
    Json events = Json::array();
    for (const CyberEvent* event : store.otherEvents()) {
        events.push_back(RecordJson::toJson(*event));
    }
    const Json result = {{"statuses", std::move(statuses)}, {"events", std::move(events)}};
    context.out << Format::jsonText(result) << "\n";
}

// True when sources.json can be used; otherwise says why and fails the command, rather than
// scanning only the user's own feeds without a word.
bool configUsable(CliContext& context) {
    try {
        // Only the exception matters here; the parsed config is discarded.
        Ingestor::readConfig(DataFolder::bundle(context));
        return true;
    } catch (const Ingestor::ConfigError& error) {
        context.err << message(Messages::scanError, error.what());
        context.exitCode = 1;
        return false;
    }
}

// Order matters: the config is checked before the folder is taken, Forwarding is hooked up before
// the refresh, and results are printed only after the line is erased and forwards are done.
void scanOnce(CliContext& context, bool json) {
    if (!configUsable(context)) {
        return;
    }
    DataFolder::whileOwning(context, [&] {
        RunLoop loop;
        ProgressLine line(context.out, context.columns);
        Ingestor::FetchOptions options = fetchOptions(context);
        // Only for a person at a terminal; piped output and JSON stay clean.
        const bool showProgress = context.terminal && !json;
        if (showProgress) {
            // The callback posts the drawing onto the loop rather than drawing itself, so the line
            // is drawn from inside loop.run; progress is copied into the posted task.
            options.progress = [&loop, &line](const Ingestor::Progress& progress) {
                loop.post([&line, progress] { line.draw(progress); });
            };
        }
        const auto store =
            DataFolder::openStore(context, loop, DataFolder::fetch(context, options));
        if (showProgress) {
            line.draw(std::string(Messages::scanning));
        }
        // Forwarding failures go to stderr here, keeping stdout for the results.
        Forwarding forwarding(*store, loop, context, context.err);
        // The refresh's completion quits the loop, so the run below returns once this one scan is
        // done.
        store->refresh([&loop] { loop.quit(); });
        loop.run();
        // Cleared before anything else is written, so no result or error lands on the progress
        // line.
        line.erase();
        forwarding.finish();
        // A failed scan prints only the error and sets exit status 1; nothing is listed or saved.
        if (const auto& failure = store->lastScanError()) {
            context.err << message(Messages::scanError, *failure);
            context.exitCode = 1;
            return;
        }
        if (json) {
            printScanJson(context, *store);
        } else {
            printScan(context, *store);
        }
        DataFolder::saved(context, *store);
        DataFolder::reportLoadProblem(context, *store);
    });
}

// localtime_r fills a local-time struct without shared state, and the format yields year-month-day
// hours:minutes:seconds, 19 characters, which fits the 32-byte buffer.
std::string localTime(TimePoint time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm parts{};
    localtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

// A failed scan gives the current time and the error. Otherwise, 5 statuses with 4 ok give ok 4
// and failed 1. The singular message is chosen only when there is exactly one incident.
// lastChecked must hold a value whenever there is no scan error.
std::string scanSummary(const EventStore& store, TimePoint now) {
    if (const auto& failure = store.lastScanError()) {
        return localTime(now) + "  " + *failure;
    }
    const auto& statuses = store.statuses();
    const auto ok = std::count_if(statuses.begin(), statuses.end(),
                                  [](const SourceStatus& status) { return status.ok; });
    const auto failed = statuses.size() - size_t(ok);
    const size_t incidents = store.otherEvents().size();
    return message(incidents == 1 ? Messages::scanSummaryOne : Messages::scanSummaryMany,
                   localTime(*store.lastChecked()), ok, failed, incidents);
}

void watch(CliContext& context) {
    try {
        Ingestor::readConfig(DataFolder::bundle(context));
    } catch (const Ingestor::ConfigError& error) {
        // Watching goes on with the user's own feeds, but not without a word.
        context.err << message(Messages::watchConfigError, error.what());
    }
    DataFolder::whileOwning(context, [&] {
        RunLoop loop;
        // Declared before the signal handler so the handler can refer to it; it is assigned once
        // the store is opened.
        std::unique_ptr<EventStore> store;
        bool stopping = false;
        // The first signal lets a scan under way end early and be saved; a second quits at once.
        const StopSignals signals([&] {
            loop.post([&] {
                // Quits at once when nothing is being scanned or a stop is already under way;
                // otherwise it asks the store to stop and leaves quitting to the isRefreshing
                // handler.
                if (stopping || !store->isRefreshing()) {
                    loop.quit();
                    return;
                }
                stopping = true;
                store->stop();
            });
        });
        store =
            DataFolder::openStore(context, loop, DataFolder::fetch(context, fetchOptions(context)));
        store->setOnNotify([&](const CyberEvent& event, bool critical) {
            std::string body = AlertText::notificationBody(event);
            // One line per notification: what went up leads, then the reason.
            for (std::size_t at = body.find('\n'); at != std::string::npos;
                 at = body.find('\n', at)) {
                body.replace(at, 1, " · ");
            }
            context.out << Format::remote(AlertText::notificationTitle(event, critical))
                        << (body.empty() ? "" : " — " + Format::remote(body)) << std::endl;
            return true;
        });
        store->setOnNotifySummary([&](const std::vector<CyberEvent>& events) {
            context.out << Format::remote(AlertText::summaryTitle(events)) << " — "
                        << Format::remote(AlertText::summaryBody(events)) << std::endl;
            return true;
        });
        store->setOnCriticalReminder([&](const std::vector<CyberEvent>& due) {
            context.out << AlertText::reminderBody(due.size()) << std::endl;
        });
        store->setOnQuietHoursSummary([&](const NotifyRules::HeldBack& held) {
            context.out << AlertText::awaySummary(held) << std::endl;
        });
        // A problem reading the events file is reported once, before watching starts.
        if (const auto& problem = store->loadProblem()) {
            context.err << FileProblemText::load(store->eventsFile(), problem->problem,
                                                 std::nullopt)
                        << std::endl;
        }
        // Kept for the whole watch; a change that clears the save error prints nothing.
        const Connection saves = store->propertyChanged().saveError.connect([&] {
            if (const auto& error = store->saveError()) {
                context.err << FileProblemText::save(store->eventsFile(), *error) << std::endl;
            }
        });
        // Unlike scan, forwarding failures go to stdout, alongside the notification lines.
        const Forwarding forwarding(*store, loop, context, context.out);
        // Acts only when a scan ends: it prints the summary, and if a first signal arrived during
        // that scan it now quits, after the scan could be saved.
        const Connection scans = store->propertyChanged().isRefreshing.connect([&] {
            if (store->isRefreshing()) {
                return;
            }
            context.out << scanSummary(*store, context.clock.now()) << std::endl;
            if (stopping) {
                loop.quit();
            }
        });
        // The interval shown is at least 1 minute, so a setting of 0 reads as 1.
        context.out << message(Messages::watchingEvery,
                               std::max(store->settings().scanIntervalMinutes, 1LL))
                    << std::endl;
        store->start();
        loop.run();
        // Called again after the loop returns so no further scans are scheduled once the loop has
        // quit.
        store->stop();
        context.out << Messages::stopped << std::endl;
    });
}

} // namespace

void addScanCommands(CLI::App& app, CliContext& context) {
    auto* scan = app.add_subcommand("scan", std::string(Messages::helpScan));
    // Held by shared_ptr so the bound bool outlives this function; the callback keeps a copy of
    // the pointer and reads the value after parsing.
    auto json = std::make_shared<bool>(false);
    scan->add_flag("--json", *json, std::string(Messages::helpScanJson));
    scan->callback([&context, json] { scanOnce(context, *json); });

    app.add_subcommand("watch", std::string(Messages::helpWatch))->callback([&context] {
        watch(context);
    });
}

} // namespace korvane
