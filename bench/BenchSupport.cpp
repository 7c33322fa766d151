/*
 * Builds the scoring engine and the item windows that the benchmarks share. engine() builds one
 * ScoringEngine the first time it is called. It prefers the bundled rules and falls back to a
 * fixture when loading them throws FatalError. window() keeps generating items until enough fall
 * inside the 71-hour span.
 */
#include "BenchSupport.hpp"

#include "ItemGenerator.hpp"
#include "TestSupport.hpp"
#include "resources/CoreResources.hpp"
#include "runtime/FatalError.hpp"

namespace korvane::bench {

const Engine& engine() {
    static const Engine shared = [] {
        Engine e;
        // The build tree's bundle; benchmarks read no environment.
        const auto bundle = CoreResources::bundleDir(std::nullopt);
        Rules rules;
        try {
            // With no bundle an empty path is passed, and any FatalError from loading selects the
            // fixture instead.
            rules = Rules::loadBundled(bundle.value_or(std::filesystem::path()));
            e.rulesSource = "bundled rules";
        } catch (const FatalError&) {
            rules = Rules::fromJson(Json::parse(test::readFile(test::fixture("bench/rules.json"))));
            e.rulesSource = "fixture rules";
        }
        // Without a bundle the entity database starts empty; the generated items' entities are
        // added in either case.
        EntityDB entities = bundle ? EntityDB::loadBundled(*bundle) : EntityDB();
        for (const auto& definition : test::ItemGenerator::entities()) {
            entities.add(definition.entity, definition.aliases, definition.csAliases);
        }
        e.engine = std::make_shared<const ScoringEngine>(std::move(rules), std::move(entities));
        return e;
    }();
    return shared;
}

TimePoint windowEnd() {
    return utcTime(2026, 3, 1, 8, 15);
}

std::vector<RawItem> window(size_t count, TimePoint end) {
    const TimePoint start = end - std::chrono::hours(71);
    // The generator spreads most items over 80 hours and some over 30 days; ask for more until
    // enough fall inside.
    for (size_t asked = count + count / 4 + 16;; asked += asked / 2) {
        std::vector<RawItem> items = test::ItemGenerator(42).items(asked, end);
        std::erase_if(items, [&](const RawItem& item) { return item.published < start; });
        if (items.size() >= count) {
            // Items past count are dropped, so the result is exactly count long.
            items.resize(count);
            return items;
        }
    }
}

} // namespace korvane::bench
