#pragma once

#include "model/RawItem.hpp"
#include "runtime/Time.hpp"

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace korvane {

// When an item id was first and last listed by a source.
struct SeenItem {
    std::string id;
    TimePoint firstSeen;
    TimePoint lastSeen;

    bool operator==(const SeenItem&) const = default;
};

// Remembers when each item was first seen, beyond the raw window, so that an item is dated no
// later than that: an undated item (dated when fetched) ages out once instead of returning as new
// every time it leaves the window, and an item dated in the future ages like any other.
class SeenItems {
public:
    // Ids no source listed for this long are forgotten; a source that fails for days does not
    // bring its undated items back.
    static constexpr auto retention = std::chrono::hours(24 * 7);
    // Beyond this, the ids listed longest ago are forgotten first.
    static constexpr std::size_t maxEntries = 50'000;

    // The stored entries, completed by the stored window, whose items count as first seen at
    // their dates but no later than now; dates the window's items.
    void restore(const std::vector<SeenItem>& entries, std::vector<RawItem>& window, TimePoint now);
    // Records the listed items as seen now, then forgets what is past retention or the bound.
    void observe(const std::vector<RawItem>& listed, TimePoint now);
    // The item with its date no later than when it was first seen.
    RawItem dated(RawItem item) const;
    // By id, for the events file.
    std::vector<SeenItem> entries() const;
    // entries(), built once and shared until the next change, so a save that changes nothing
    // here copies nothing.
    std::shared_ptr<const std::vector<SeenItem>> snapshot() const;

private:
    struct Times {
        TimePoint firstSeen;
        TimePoint lastSeen;
    };
    void forget(TimePoint now);

    std::unordered_map<std::string, Times> m_byID;
    mutable std::shared_ptr<const std::vector<SeenItem>> m_snapshot;
};

} // namespace korvane
