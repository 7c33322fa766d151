// `korvane export` over a full 30-day history, and the time a forward takes to reach a receiver.
#include "LoopbackServer.hpp"
#include "TestSupport.hpp"
#include "forward/Forwarder.hpp"
#include "present/Export.hpp"
#include "runtime/ManualExecutor.hpp"
#include "store/EventsFile.hpp"

#include <benchmark/benchmark.h>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

// A fixed instant, so history() raises its incidents at the same times on every run.
const TimePoint now = utcTime(2026, 3, 1, 12);

RawItem source(std::size_t incident, std::size_t index, TimePoint published) {
    const std::string id = std::to_string(incident) + "-" + std::to_string(index);
    // The CVE number is 10000 plus the incident index (incident 7 gives CVE-2026-10007), so each
    // incident has its own.
    Meta meta = {{"cve", "CVE-2026-" + std::to_string(10000 + incident)}, {"epss", "0.4213"}};
    // The id joins the incident and index numbers (incident 3, index 1 gives src3-1), so every
    // source item is distinct.
    return RawItem{"src" + id,
                   "source-" + std::to_string(index),
                   "Source number " + std::to_string(index),
                   SourceTier::press,
                   "Attackers exploit flaw in widget appliance, " + id,
                   "Customers are urged to patch; the vendor confirmed exploitation in the wild.",
                   "https://news.example/" + id,
                   published,
                   std::move(meta)};
}

// `count` incidents of three items each, raised evenly over the last 30 days.
std::vector<CyberEvent> history(std::size_t count) {
    std::vector<CyberEvent> incidents;
    for (std::size_t i = 0; i < count; ++i) {
        CyberEvent event;
        event.id = "incident-" + std::to_string(i);
        event.headline = "Widget appliance flaw exploited at regional bank, \"critical\" patch " +
                         std::to_string(i);
        event.summary = "The vendor confirmed exploitation; customers are urged to patch.";
        event.url = "https://news.example/incident-" + std::to_string(i);
        // The multiplication happens before the integer division, so the gaps are not rounded
        // down. For 1000 incidents, incident 999 sits 43,156 minutes back, just under 30 days. A
        // count of 0 never enters the loop, so it never divides.
        event.raisedAt = now - std::chrono::minutes(i * 30 * 24 * 60 / count);
        event.firstSeen = event.lastUpdated = event.raisedAt;
        for (std::size_t s = 0; s < 3; ++s) {
            // All three sources carry the incident's raise time as their publication time.
            event.sources.push_back(source(i, s, event.raisedAt));
        }
        event.country = "AU";
        event.confirmation = Confirmation::confirmed;
        // Severity cycles through the first four entries of SeverityInfo::allCases by incident
        // index.
        event.breakdown.severity = SeverityInfo::allCases[i % 4];
        event.breakdown.total = 72.5;
        event.breakdown.whyLine = "Exploited vulnerability · Bank (finance) · Australia";
        incidents.push_back(std::move(event));
    }
    return incidents;
}

// What `korvane export --format csv` does: read events.json, merge, filter and write the CSV.
void exportCsvFromTheEventsFile(benchmark::State& state) {
    const test::TempDir folder;
    const auto path = folder.path() / "events.json";
    const auto incidents = history(static_cast<std::size_t>(state.range(0)));
    // The file is written once, outside the timing loop, with no events and no raw items and the
    // incidents stored as history.
    EventsFile::save(path, {}, {}, incidents);
    std::size_t bytes = 0;
    for (auto _ : state) {
        // Each iteration reloads the file, so the measured time covers reading, selecting and
        // writing the CSV.
        const auto stored = EventsFile::load(path).contents;
        const auto entries = Export::select(stored.events, stored.history, {});
        const std::string text = Export::csv(entries);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    // bytes holds the CSV size from the last iteration, and every iteration produces the same
    // text.
    state.counters["csvKB"] = static_cast<double>(bytes) / 1024;
}
BENCHMARK(exportCsvFromTheEventsFile)->Arg(1000)->Unit(benchmark::kMillisecond);

void exportFormatOnly(benchmark::State& state) {
    const auto incidents = history(1000);
    // The incidents go in as history with no current events, as in the CSV-from-file case.
    const auto entries = Export::select({}, incidents, {});
    const auto format = static_cast<Export::Format>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(Export::render(format, entries, now));
    }
    // The label maps the range values 0, 1 and 2 to json, csv and markdown.
    state.SetLabel(state.range(0) == 0 ? "json" : state.range(0) == 1 ? "csv" : "markdown");
}
BENCHMARK(exportFormatOnly)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// From forward() (called inside the commit that raised the incident) to the receiver's answer.
void forwardReachesALoopbackReceiver(benchmark::State& state) {
    test::LoopbackServer server;
    server.receive("/hook");
    const test::TempDir folder;
    // The ManualExecutor, set at the fixed instant, supplies both the forwarder's executor and its
    // clock.
    ManualExecutor executor(now);
    Forwarder forwarder(folder.path(), executor, executor.clock());
    forwarder.add(server.url("/hook"), Severity::low, ForwardKind::ntfy);
    const CyberEvent incident = history(1).front();
    std::size_t sent = 0;
    for (auto _ : state) {
        forwarder.forward(incident);
        // sent counts the forwards made so far. Each iteration waits up to 10 seconds for the
        // server's count to reach it, and a timeout ends the benchmark with an error.
        if (!server.waitForReceived(++sent, 10s)) {
            state.SkipWithError("the receiver got nothing");
            return;
        }
    }
}
// UseRealTime reports wall-clock time, which includes the wait for the receiver.
BENCHMARK(forwardReachesALoopbackReceiver)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
