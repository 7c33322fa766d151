/*
 * Benchmarks TextMatch with Google Benchmark over a synthetic workload. One benchmark tests every
 * rule term against every item. The other runs the record-count, exposed-device and CVE extractors
 * on each item. Both read the same workload, generated once from a fixed seed. Each adds its hits
 * to a count that DoNotOptimize keeps live, so the compiler cannot drop the calls it measures.
 */
#include "text/TextMatch.hpp"

#include <benchmark/benchmark.h>
#include <random>

using namespace korvane;

namespace {

// A random lower-case word of 2 to 9 letters, drawn from the caller's generator so the sequence
// repeats for a given seed.
std::string word(std::mt19937& random) {
    std::uniform_int_distribution<int> length(2, 9);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::string result;
    for (int i = length(random); i > 0; --i) {
        result.push_back(static_cast<char>(letter(random)));
    }
    return result;
}

// 5,000 lower-cased items of about 60 words (a title and a summary), a fifth of them with a count
// and a CVE id, and 300 rule terms of one and two words.
struct Workload {
    std::vector<std::string> texts;
    std::vector<std::string> terms;
};

const Workload& workload() {
    // Built on the first call and reused, so generating the workload is never part of a timed
    // iteration.
    static const Workload built = [] {
        std::mt19937 random(20260301);
        Workload w;
        for (int i = 0; i < 300; ++i) {
            // Every third term (i = 0, 3, 6, …) is two words, so there are 100 two-word and 200
            // one-word terms.
            w.terms.push_back(i % 3 == 0 ? word(random) + " " + word(random) : word(random));
        }
        for (int i = 0; i < 5000; ++i) {
            std::string text;
            for (int n = 0; n < 60; ++n) {
                // Word 0, 9, 18, … is followed by a comma, giving the extractors punctuation to
                // step over.
                text += word(random) + (n % 9 == 0 ? ", " : " ");
            }
            // Items 0, 5, 10, … get the fixed sentence, so 1,000 of the 5,000 carry a CVE id and a
            // count.
            if (i % 5 == 0) {
                text += "cve-2026-1234 leaks 12,000 customer records in 2026";
            }
            w.texts.push_back(std::move(text));
        }
        return w;
    }();
    return built;
}

void termTestOverFiveThousandItems(benchmark::State& state) {
    const Workload& w = workload();
    size_t found = 0;
    for (auto _ : state) {
        for (const auto& text : w.texts) {
            for (const auto& term : w.terms) {
                // 5,000 items × 300 terms = 1.5 million contains calls per iteration.
                found += TextMatch::contains(text, term) ? 1 : 0;
            }
        }
    }
    benchmark::DoNotOptimize(found);
}
BENCHMARK(termTestOverFiveThousandItems)->Unit(benchmark::kMillisecond);

void extractorsOverFiveThousandItems(benchmark::State& state) {
    const Workload& w = workload();
    size_t found = 0;
    for (auto _ : state) {
        for (const auto& text : w.texts) {
            found += TextMatch::recordsMentioned(text).has_value() ? 1 : 0;
            found += TextMatch::exposedDevices(text).has_value() ? 1 : 0;
            found += TextMatch::cveIDs(text).size();
        }
    }
    benchmark::DoNotOptimize(found);
}
BENCHMARK(extractorsOverFiveThousandItems)->Unit(benchmark::kMillisecond);

} // namespace
