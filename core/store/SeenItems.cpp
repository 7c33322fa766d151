/*
 * Keeps a map from item id to the times it was first and last listed. restore fills it from stored
 * entries and the window, observe fills it from each scan's listings, and dated uses it to pull an
 * item's date back to its first sighting. Every change drops the cached sorted snapshot, which
 * snapshot() rebuilds on demand. forget trims by age and then by size after each observe.
 */
#include "store/SeenItems.hpp"

#include <algorithm>

namespace korvane {

void SeenItems::restore(const std::vector<SeenItem>& entries, std::vector<RawItem>& window,
                        TimePoint now) {
    m_snapshot.reset();
    m_byID.clear();
    for (const auto& entry : entries) {
        // Among repeated stored ids the last entry wins. Window items below only fill ids that are
        // still missing.
        m_byID.insert_or_assign(entry.id, Times{entry.firstSeen, entry.lastSeen});
    }
    for (auto& item : window) {
        // An item published in the future counts as first seen now rather than at its date.
        const TimePoint seen = std::min(item.published, now);
        m_byID.try_emplace(item.id, Times{seen, seen});
        // The item is dated no later than a stored first sighting when that is earlier.
        item = dated(std::move(item));
    }
}

void SeenItems::observe(const std::vector<RawItem>& listed, TimePoint now) {
    if (!listed.empty()) {
        m_snapshot.reset();
    }
    for (const auto& item : listed) {
        const auto [it, inserted] = m_byID.try_emplace(item.id, Times{now, now});
        if (!inserted) {
            // max keeps lastSeen from moving backwards when now is earlier than the stored time.
            it->second.lastSeen = std::max(it->second.lastSeen, now);
        }
    }
    forget(now);
}

RawItem SeenItems::dated(RawItem item) const {
    if (const auto it = m_byID.find(item.id); it != m_byID.end()) {
        item.published = std::min(item.published, it->second.firstSeen);
    }
    return item;
}

std::vector<SeenItem> SeenItems::entries() const {
    std::vector<SeenItem> out;
    out.reserve(m_byID.size());
    for (const auto& [id, times] : m_byID) {
        out.push_back({id, times.firstSeen, times.lastSeen});
    }
    std::sort(out.begin(), out.end(),
              [](const SeenItem& a, const SeenItem& b) { return a.id < b.id; });
    return out;
}

std::shared_ptr<const std::vector<SeenItem>> SeenItems::snapshot() const {
    if (!m_snapshot) {
        m_snapshot = std::make_shared<const std::vector<SeenItem>>(entries());
    }
    return m_snapshot;
}

void SeenItems::forget(TimePoint now) {
    if (std::erase_if(m_byID, [&](const auto& entry) {
            return now - entry.second.lastSeen > retention;
        }) > 0) {
        m_snapshot.reset();
    }
    if (m_byID.size() <= maxEntries) {
        return;
    }
    std::vector<std::pair<TimePoint, std::string>> byAge;
    byAge.reserve(m_byID.size());
    for (const auto& [id, times] : m_byID) {
        byAge.emplace_back(times.lastSeen, id);
    }
    // With 50,003 entries, cut falls 3 past the start, and nth_element puts the 3 oldest lastSeen
    // there; equal times fall back to comparing ids.
    const auto cut = byAge.begin() + std::ptrdiff_t(m_byID.size() - maxEntries);
    std::nth_element(byAge.begin(), cut, byAge.end());
    m_snapshot.reset();
    for (auto it = byAge.begin(); it != cut; ++it) {
        m_byID.erase(it->second);
    }
}

} // namespace korvane
