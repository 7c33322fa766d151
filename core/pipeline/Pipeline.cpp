#include "pipeline/Pipeline.hpp"

#include "pipeline/ClusterKey.hpp"
#include "pipeline/TitleSimilarity.hpp"
#include "text/TextMatch.hpp"

#include <algorithm>
#include <deque>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>
#include <unordered_map>
#include <utility>

namespace korvane {

namespace {

// Stale news is marked as notified so it never pops up: six hours.
constexpr double staleAfterSeconds = 21600;

struct Entry {
    const RawItem* item;
    ItemAnalysis a;
    std::optional<std::string> key;
};

struct Group {
    std::string key;
    std::vector<const Entry*> entries;
};

// A group that survived scoring, with everything its incident is built from.
struct Scored {
    size_t order = 0; // position in the group order
    const std::string* key = nullptr;
    std::vector<RawItem> items; // oldest first
    ItemAnalysis merged;
    ScoredCluster score;
    const RawItem* headline = nullptr;
    TimePoint newest;
};

// One incident of the result and the group that built it (none when carried over).
struct Slot {
    CyberEvent event;
    const Scored* group = nullptr;
    bool fromKnown = false; // the group continues a known incident
};

int tierWeight(SourceTier tier) {
    switch (tier) {
    case SourceTier::official:
        return 3;
    case SourceTier::press:
        return 2;
    case SourceTier::social:
    case SourceTier::extra:
        return 1;
    }
    return 1;
}

// Best tier first, then the newest; compared as a pair so no second is lost to rounding.
bool ranksAbove(const RawItem& a, const RawItem& b) {
    return std::pair(tierWeight(a.tier), a.published) > std::pair(tierWeight(b.tier), b.published);
}

bool sortsEarlier(const RawItem* a, const RawItem* b) {
    return a->published < b->published;
}

std::string capitalized(std::string_view word) {
    if (word.empty()) {
        return {};
    }
    int32_t end = 0;
    UChar32 first = 0;
    U8_NEXT(word.data(), end, static_cast<int32_t>(word.size()), first);
    if (first < 0) {
        return std::string(word);
    }
    std::string out;
    icu::UnicodeString(first).toUpper(icu::Locale::getRoot()).toUTF8String(out);
    out += word.substr(static_cast<size_t>(end));
    return out;
}

std::vector<std::string> keyPieces(const std::string& key) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start <= key.size()) {
        const size_t end = std::min(key.find(':', start), key.size());
        if (end > start) {
            pieces.push_back(key.substr(start, end - start));
        }
        start = end + 1;
    }
    return pieces;
}

// "3 actively exploited Acme vulnerabilities" and the ids behind it.
void describeVulnerabilityFamily(CyberEvent& event, const Scored& group) {
    const std::vector<std::string> pieces = keyPieces(*group.key);
    const std::string vendor = pieces.size() < 2 ? "vendor" : capitalized(pieces[1]);
    const bool exploited = group.key->ends_with(":exploited");
    const std::vector<std::string> cves(group.merged.cves.begin(), group.merged.cves.end());
    const size_t n = cves.size();
    event.headline = std::to_string(n) + " " + (exploited ? "actively exploited" : "critical") +
                     " " + vendor + " vulnerabilities";
    std::string summary;
    for (size_t i = 0; i < std::min<size_t>(n, 4); ++i) {
        summary += (i > 0 ? ", " : "") + cves[i];
    }
    summary += n < 5 ? ". " : " and " + std::to_string(n - 4) + " more. ";
    event.summary = summary + group.headline->title;
}

CyberEvent buildEvent(const Scored& group, const std::string& id, const CyberEvent* known,
                      TimePoint now) {
    const RawItem& h = *group.headline;
    const TimePoint updated = std::min(group.newest, now);
    CyberEvent event;
    event.id = id;
    event.headline = h.title;
    event.url = h.url;
    event.summary = h.summary;
    if (event.summary.empty()) {
        const auto withSummary = std::find_if(group.items.begin(), group.items.end(),
                                              [](const RawItem& i) { return !i.summary.empty(); });
        if (withSummary != group.items.end()) {
            event.summary = withSummary->summary;
        }
    }
    event.sources = group.items;
    event.firstSeen = known ? known->firstSeen : now;
    event.lastUpdated = updated;
    event.raisedAt = known ? known->raisedAt : updated;
    event.country = group.score.country;
    event.confirmation = group.score.confirmation;
    event.breakdown = group.score.breakdown;

    const Severity severity = event.severity();
    if (known == nullptr) {
        if (secondsBetween(group.newest, now) > staleAfterSeconds &&
            severity != Severity::critical) {
            event.notified = true;
            event.notifiedSeverity = severity;
        }
    } else {
        event.dismissed = known->dismissed;
        event.dismissedAt = known->dismissedAt;
        event.lastReminderAt = known->lastReminderAt;
        event.notified = known->notified;
        event.notifiedSeverity = known->notifiedSeverity;
        if (known->severity() < severity) {
            event.raisedAt = now;
            if (severity == Severity::critical) {
                // An upgrade to Critical brings a dismissed incident back.
                event.dismissed = false;
                event.dismissedAt.reset();
                event.lastReminderAt = now;
            }
        }
    }

    if (group.key->starts_with("vulns:") && group.merged.cves.size() >= 2) {
        describeVulnerabilityFamily(event, group);
    }
    return event;
}

} // namespace

Pipeline::Pipeline(std::shared_ptr<const ScoringEngine> engine)
    : m_engine(std::move(engine)) {}

Pipeline::Result Pipeline::process(const std::vector<RawItem>& items,
                                   const std::vector<CyberEvent>& existing,
                                   const Settings& settings, TimePoint now, bool rescoreAll) const {
    const ScoringEngine& engine = *m_engine;
    const Rules& rules = engine.rules();

    // Accept and analyse.
    std::vector<Entry> entries;
    entries.reserve(items.size());
    for (const auto& item : items) {
        const bool vouched = item.flag("kev") || item.flag("official");
        if (item.tier != SourceTier::official && !vouched &&
            TextMatch::any(TextMatch::lower(item.title), rules.noise.dropTitleTerms)) {
            continue;
        }
        if (!item.flag("kev") &&
            secondsBetween(item.published, now) > rules.noise.maxAgeHours * 3600) {
            continue;
        }
        ItemAnalysis a = engine.analyze(item);
        auto key = ClusterKey::clusterKey(a, item, rules);
        entries.push_back({&item, std::move(a), std::move(key)});
    }

    // Group by key, then the keyless entries by title similarity, oldest first.
    std::vector<Group> groups;
    std::unordered_map<std::string, size_t> groupByKey;
    // An index, not a reference: adding a group may move the others.
    const auto groupFor = [&](const std::string& key) {
        const auto [it, inserted] = groupByKey.try_emplace(key, groups.size());
        if (inserted) {
            groups.push_back({key, {}});
        }
        return it->second;
    };
    std::vector<const Entry*> keyless;
    for (const auto& entry : entries) {
        if (entry.key) {
            groups[groupFor(*entry.key)].entries.push_back(&entry);
        } else {
            keyless.push_back(&entry);
        }
    }
    std::stable_sort(keyless.begin(), keyless.end(),
                     [](const Entry* a, const Entry* b) { return sortsEarlier(a->item, b->item); });
    std::vector<TitleSimilarity::TokenSet> titles;
    titles.reserve(keyless.size());
    for (const Entry* entry : keyless) {
        titles.push_back(TextMatch::significantTokens(entry->item->title));
    }
    const std::vector<size_t> titleGroup = TitleSimilarity::group(titles);
    std::vector<size_t> titleGroups;
    for (size_t i = 0; i < keyless.size(); ++i) {
        if (titleGroup[i] == titleGroups.size()) {
            titleGroups.push_back(groupFor("t:" + keyless[i]->item->id));
        }
        groups[titleGroups[titleGroup[i]]].entries.push_back(keyless[i]);
    }

    // The known incidents, by item and by id.
    std::unordered_map<std::string, std::string> incidentOfItem;
    std::unordered_map<std::string, const CyberEvent*> knownByID;
    for (const auto& event : existing) {
        for (const auto& item : event.sources) {
            incidentOfItem[item.id] = event.id;
        }
        knownByID.try_emplace(event.id, &event);
    }

    std::deque<Scored> built; // stable addresses for the slots
    std::vector<Slot> result;
    std::unordered_map<std::string, size_t> slotByID;
    // Keeps the higher total under an id, the later group on a tie; returns the other one.
    const auto place = [&result, &slotByID](Slot slot) -> std::optional<Slot> {
        const auto [it, inserted] = slotByID.try_emplace(slot.event.id, result.size());
        if (inserted) {
            result.push_back(std::move(slot));
            return std::nullopt;
        }
        Slot& held = result[it->second];
        const double total = slot.event.breakdown.total;
        const double heldTotal = held.event.breakdown.total;
        if (total > heldTotal || (total == heldTotal && slot.group->order > held.group->order)) {
            std::swap(held, slot);
        }
        return slot;
    };

    for (size_t order = 0; order < groups.size(); ++order) {
        const Group& group = groups[order];
        std::vector<const Entry*> relevant;
        for (const Entry* entry : group.entries) {
            if (!entry->a.titleTypes.empty() || !entry->a.summaryTypes.empty()) {
                relevant.push_back(entry);
            }
        }
        if (relevant.empty()) {
            continue;
        }

        Scored& scored = built.emplace_back();
        scored.order = order;
        scored.key = &group.key;
        std::vector<const RawItem*> sorted;
        std::vector<ItemAnalysis> analyses;
        for (const Entry* entry : relevant) {
            sorted.push_back(entry->item);
            analyses.push_back(entry->a);
        }
        std::stable_sort(sorted.begin(), sorted.end(), sortsEarlier);
        for (const RawItem* item : sorted) {
            scored.items.push_back(*item);
        }
        scored.merged = engine.merge(analyses);
        scored.score = engine.score(scored.items, scored.merged, settings);
        if (!scored.score.relevant) {
            built.pop_back();
            continue;
        }

        const bool vulnerabilityDatabaseOnly =
            std::all_of(sorted.begin(), sorted.end(), [](const RawItem* item) {
                return TextMatch::lower(item->sourceID).find("nvd") != std::string::npos;
            });
        if (vulnerabilityDatabaseOnly && scored.merged.productIDs.empty() && !scored.merged.kev &&
            scored.merged.epss < rules.exploit.epssThreshold &&
            scored.score.breakdown.floors.empty()) {
            built.pop_back();
            continue;
        }

        std::vector<const RawItem*> headlineCandidates;
        for (const Entry* entry : relevant) {
            if (!entry->a.titleTypes.empty()) {
                headlineCandidates.push_back(entry->item);
            }
        }
        if (headlineCandidates.empty()) {
            headlineCandidates = sorted;
        }
        scored.headline = headlineCandidates.front();
        for (const RawItem* candidate : headlineCandidates) {
            if (ranksAbove(*candidate, *scored.headline)) {
                scored.headline = candidate;
            }
        }
        scored.newest = sorted.back()->published;

        // The incident of the oldest item that had one, else the key, which may itself name a
        // known incident.
        std::string id = group.key;
        for (const RawItem* item : sorted) {
            if (const auto it = incidentOfItem.find(item->id); it != incidentOfItem.end()) {
                id = it->second;
                break;
            }
        }
        const auto knownIt = knownByID.find(id);
        const CyberEvent* known = knownIt == knownByID.end() ? nullptr : knownIt->second;

        const auto loser = place({buildEvent(scored, id, known, now), &scored, known != nullptr});
        // Two groups that continue one known incident: the weaker one becomes a new incident
        // under its own key instead of vanishing.
        if (loser && loser->fromKnown && result[slotByID.at(loser->event.id)].fromKnown) {
            const Scored& weaker = *loser->group;
            place({buildEvent(weaker, *weaker.key, nullptr, now), &weaker, false});
        }
    }

    for (const auto& event : existing) {
        if ((!rescoreAll || event.sources.empty()) &&
            slotByID.try_emplace(event.id, result.size()).second) {
            result.push_back({event, nullptr, false});
        }
    }

    Result out;
    out.events.reserve(result.size());
    for (auto& slot : result) {
        out.events.push_back(std::move(slot.event));
    }
    return out;
}

} // namespace korvane
