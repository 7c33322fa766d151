// events.json at the size of a full window: the store saves it after every scan, dismissal and
// settings change, and loads it at start. Each is measured next to its floor in the same run: the
// parser alone on the same bytes, and the same bytes written to disk with an fsync.
#include "BenchSupport.hpp"
#include "TestSupport.hpp"
#include "pipeline/Pipeline.hpp"
#include "runtime/FileIO.hpp"
#include "runtime/ManualExecutor.hpp"
#include "store/EventStore.hpp"
#include "store/EventsFile.hpp"
#include "store/RecordReader.hpp"

#include <benchmark/benchmark.h>

#include <map>

using namespace korvane;

namespace {

struct Stored {
    std::vector<CyberEvent> events;
    std::vector<RawItem> raw;
    std::vector<CyberEvent> history;
};

// What the store holds after one scan that found `count` items: the window, the incidents made from
// it and their history.
const Stored& stored(size_t count) {
    static std::map<size_t, Stored> cache;
    if (const auto found = cache.find(count); found != cache.end()) {
        return found->second;
    }
    const test::TempDir folder;
    ManualExecutor executor(bench::windowEnd());
    EventStore store(
        std::make_shared<Pipeline>(bench::engine().engine), folder.path(), executor,
        executor.clock(),
        [items = bench::window(count, bench::windowEnd())](const Settings&, std::stop_token) {
            return ScanResult{items, {}};
        });
    store.refresh();
    executor.waitForPost();
    return cache[count] = Stored{store.events(), store.allRaw(), store.history()};
}

void describe(benchmark::State& state, const Stored& contents, size_t bytes) {
    state.counters["raw"] = static_cast<double>(contents.raw.size());
    state.counters["incidents"] = static_cast<double>(contents.events.size());
    state.counters["history"] = static_cast<double>(contents.history.size());
    state.counters["fileKB"] = static_cast<double>(bytes) / 1024;
}

// The JSON text alone, without the disk.
void eventsFileEncode(benchmark::State& state) {
    const Stored& contents = stored(static_cast<size_t>(state.range(0)));
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string text =
            EventsFile::encode(contents.events, contents.raw, contents.history);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    describe(state, contents, bytes);
}

// As the store saves: the text, a temporary file flushed to the disk, then renamed.
void eventsFileSave(benchmark::State& state) {
    const Stored& contents = stored(static_cast<size_t>(state.range(0)));
    const test::TempDir folder;
    const auto path = folder.path() / "events.json";
    for (auto _ : state) {
        if (!EventsFile::save(path, contents.events, contents.raw, contents.history)) {
            state.SkipWithError("the events file could not be written");
            return;
        }
    }
    describe(state, contents, std::filesystem::file_size(path));
}

// The floor under a save: the same bytes written as a save writes them (a temporary file flushed
// to the disk, then renamed), without making the text.
void eventsFileWriteFloor(benchmark::State& state) {
    const Stored& contents = stored(static_cast<size_t>(state.range(0)));
    const std::string text = EventsFile::encode(contents.events, contents.raw, contents.history);
    const test::TempDir folder;
    for (auto _ : state) {
        FileIO::replaceAtomically(folder.path() / "events.json", text);
    }
    describe(state, contents, text.size());
}

// As the store loads at start: read the file and decode every record strictly.
void eventsFileLoad(benchmark::State& state) {
    const Stored& contents = stored(static_cast<size_t>(state.range(0)));
    const test::TempDir folder;
    const auto path = folder.path() / "events.json";
    EventsFile::write(path, contents.events, contents.raw, contents.history);
    for (auto _ : state) {
        auto loaded = EventsFile::load(path);
        if (loaded.problem || loaded.contents.raw.size() != contents.raw.size()) {
            state.SkipWithError("the events file did not load back");
            return;
        }
        benchmark::DoNotOptimize(loaded);
        // The app keeps what it loaded: freeing it is not part of a load.
        state.PauseTiming();
        { const auto freed = std::move(loaded); }
        state.ResumeTiming();
    }
    describe(state, contents, std::filesystem::file_size(path));
}

// The floor under a load: the parser alone on the same bytes, reading every value (the On-Demand
// parser reads only what is asked for) without making records of them.
void eventsFileParseFloor(benchmark::State& state) {
    const Stored& contents = stored(static_cast<size_t>(state.range(0)));
    const simdjson::padded_string text(
        EventsFile::encode(contents.events, contents.raw, contents.history));
    for (auto _ : state) {
        simdjson::ondemand::parser parser;
        auto document = RecordReader::get(parser.iterate(text));
        RecordReader::validate(document);
    }
    describe(state, contents, text.size());
}

} // namespace

BENCHMARK(eventsFileEncode)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(eventsFileSave)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(eventsFileWriteFloor)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(eventsFileLoad)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(eventsFileParseFloor)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
