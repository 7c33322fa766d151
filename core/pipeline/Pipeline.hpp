#pragma once

#include "model/CyberEvent.hpp"
#include "model/RawItem.hpp"
#include "model/Settings.hpp"
#include "runtime/Time.hpp"
#include "scoring/ScoringEngine.hpp"

#include <memory>
#include <vector>

namespace korvane {

// Turns the window of raw items into the current incidents: filter, analyse, group by cluster key
// or title similarity, score, and carry over ids, first-seen times and user state from known ones.
class Pipeline {
public:
    struct Result {
        std::vector<CyberEvent> events; // no defined order
    };

    explicit Pipeline(std::shared_ptr<const ScoringEngine> engine);

    const ScoringEngine& engine() const { return *m_engine; }

    Result process(const std::vector<RawItem>& items, const std::vector<CyberEvent>& existing,
                   const Settings& settings, TimePoint now, bool rescoreAll) const;

private:
    std::shared_ptr<const ScoringEngine> m_engine;
};

} // namespace korvane
