/*
 * Measures EntityDB::match over a synthetic corpus of random entity names and headline-like
 * titles. The corpus is built before timing starts. Matches are summed so that the work is not
 * optimised away.
 */
#include "resources/EntityDB.hpp"

#include <benchmark/benchmark.h>
#include <random>

using namespace korvane;

namespace {

// A made-up word: a few letters, capitalised when asked.
std::string word(std::mt19937& random, bool capitalised) {
    static constexpr std::string_view letters = "abcdefghiklmnoprstuvwyz";
    std::uniform_int_distribution<size_t> length(3, 9);
    std::uniform_int_distribution<size_t> letter(0, letters.size() - 1);
    std::string result;
    // The length is drawn from 3 to 9 inclusive, so the word is never empty and front() below is
    // valid.
    for (size_t i = length(random); i > 0; --i) {
        result.push_back(letters[letter(random)]);
    }
    // Offsetting by 'A' - 'a' uppercases the first letter, which works because every letter in the
    // table is lowercase ASCII.
    if (capitalised) {
        result.front() = static_cast<char>(result.front() - 'a' + 'A');
    }
    return result;
}

struct Corpus {
    EntityDB db;
    std::vector<std::string> titles;
};

// 3,000 entities (one-, two- and three-word names, aliases, case-sensitive aliases) and 10,000
// headline-like titles of which about a third name an entity.
Corpus makeCorpus() {
    std::mt19937 random(20260301);
    Corpus corpus;
    std::vector<std::string> names;
    for (int i = 0; i < 3000; ++i) {
        std::string name = word(random, true);
        // i % 3 adds zero, one or two extra words, so the names cycle through one, two and three
        // words.
        for (int extra = i % 3; extra > 0; --extra) {
            name += " " + word(random, true);
        }
        std::vector<std::string> aliases;
        std::vector<std::string> csAliases;
        // Every fourth entity gets a two-word alias. Every tenth gets a three-letter lowercase
        // case-sensitive alias, and substr(0, 3) is always full because words have at least three
        // letters.
        if (i % 4 == 0) {
            aliases.push_back(word(random, true) + " " + word(random, true));
        }
        if (i % 10 == 0) {
            csAliases.push_back(word(random, false).substr(0, 3));
        }
        corpus.db.add({name, "bank", "AU", false}, aliases, csAliases);
        names.push_back(name);
    }
    std::uniform_int_distribution<size_t> pick(0, names.size() - 1);
    for (int i = 0; i < 10'000; ++i) {
        std::string title = word(random, true);
        for (int w = 0; w < 10; ++w) {
            // In every third title the fifth added word is a random entity name with a possessive.
            // Every other position, and every other title, uses lowercase random words.
            title += (w == 4 && i % 3 == 0) ? " " + names[pick(random)] + "'s"
                                            : " " + word(random, false);
        }
        corpus.titles.push_back(title + ", 2026");
    }
    return corpus;
}

void matchTenThousandTitles(benchmark::State& state) {
    const Corpus corpus = makeCorpus();
    size_t found = 0;
    for (auto _ : state) {
        for (const auto& title : corpus.titles) {
            found += corpus.db.match(title).size();
        }
    }
    // found adds up over all iterations and is handed to DoNotOptimize once, after the loop.
    benchmark::DoNotOptimize(found);
    // Items processed counts titles, so the rate reads as titles matched per second.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(corpus.titles.size()));
}
BENCHMARK(matchTenThousandTitles)->Unit(benchmark::kMillisecond);

} // namespace
