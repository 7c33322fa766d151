// Pipeline::process over generated windows of raw items, as a scan or a settings change runs it.
#include "BenchSupport.hpp"
#include "ItemGenerator.hpp"
#include "pipeline/Pipeline.hpp"
#include "pipeline/TitleSimilarity.hpp"
#include "text/TextMatch.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace korvane;

namespace {

void pipelineProcess(benchmark::State& state) {
    const TimePoint now = bench::windowEnd();
    const auto items = test::ItemGenerator(42).items(static_cast<size_t>(state.range(0)), now);
    const Pipeline pipeline(bench::engine().engine);
    Settings settings;
    settings.homeCountry = "AU";
    settings.alsoWatch = {"GB"};
    // The incidents of the previous scan, so ids and user state are carried over as in the app.
    const auto existing =
        pipeline.process(items, {}, settings, now - std::chrono::minutes(15), false).events;
    size_t incidents = 0;
    for (auto _ : state) {
        const auto result = pipeline.process(items, existing, settings, now, false);
        incidents = result.events.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["incidents"] = static_cast<double>(incidents);
    state.SetLabel(bench::engine().rulesSource);
}

// The floor under Pipeline::process: tokenising every item's title and summary once, which any
// analysis of the window has to do.
void tokeniseFloor(benchmark::State& state) {
    const auto items =
        test::ItemGenerator(42).items(static_cast<size_t>(state.range(0)), bench::windowEnd());
    size_t tokens = 0;
    for (auto _ : state) {
        tokens = 0;
        for (const auto& item : items) {
            tokens +=
                TextMatch::tokenize(item.title).size() + TextMatch::tokenize(item.summary).size();
        }
        benchmark::DoNotOptimize(tokens);
    }
    state.counters["tokens"] = static_cast<double>(tokens);
}

// The title-similarity step alone, over the significant words of every generated title.
void titleGrouping(benchmark::State& state) {
    TitleSimilarity::Words words;
    std::vector<TitleSimilarity::WordSet> titles;
    for (const auto& item :
         test::ItemGenerator(42).items(static_cast<size_t>(state.range(0)), bench::windowEnd())) {
        titles.push_back(words.titleWords(item.title));
    }
    size_t groups = 0;
    for (auto _ : state) {
        const auto groupOf = TitleSimilarity::group(titles, words);
        groups = groupOf.empty() ? 0 : *std::max_element(groupOf.begin(), groupOf.end()) + 1;
        benchmark::DoNotOptimize(groupOf);
    }
    state.counters["groups"] = static_cast<double>(groups);
}

} // namespace

BENCHMARK(titleGrouping)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(pipelineProcess)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(tokeniseFloor)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
