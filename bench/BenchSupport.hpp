#pragma once

#include "model/RawItem.hpp"
#include "runtime/Time.hpp"
#include "scoring/ScoringEngine.hpp"

#include <memory>
#include <string>
#include <vector>

namespace korvane::bench {

struct Engine {
    std::shared_ptr<const ScoringEngine> engine;
    // "bundled rules" or "fixture rules", for the benchmark's label.
    std::string rulesSource;
};

// The shipped rule set when the bundle has a usable one, else a fixture of the same size, with the
// bundled entities and those the generated items name. Built once.
const Engine& engine();

// The instant every generated window ends at, so runs on any day see the same items.
TimePoint windowEnd();

// Exactly `count` generated items, all published in the 71 hours before `end`, so that a store
// keeps every one of them in its 72-hour window for at least an hour.
std::vector<RawItem> window(size_t count, TimePoint end);

} // namespace korvane::bench
