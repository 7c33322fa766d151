#include "pipeline/Pipeline.hpp"

#include "pipeline/ClusterKey.hpp"
#include "pipeline/TitleSimilarity.hpp"
#include "text/TextMatch.hpp"

#include <algorithm>
#include <deque>
#include <tuple>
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
    ItemRefs items; // oldest first
    ItemAnalysis merged;
    ScoredCluster score;
    const RawItem* headline = nullptr;
    TimePoint newest;
};

// One incident of the result and the group that built it (none when carried over).
struct Slot {
    CyberEvent event;
    const Scored* group = nullptr;

    bool ownsItsID() const { return group != nullptr && *group->key == event.id; }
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

// The vendor as its own items spell it when one of them writes it with an inner capital
// ("WordPress", "DD-WRT" for "Wordpress", "dd-wrt"); as given otherwise.
std::string ownCasing(const std::string& vendor, const ItemRefs& items) {
    const auto isInner = [](char c) { return c >= 'A' && c <= 'Z'; };
    const std::string wanted = TextMatch::lower(vendor);
    for (const RawItem& item : items) {
        for (const std::string* text : {&item.title, &item.summary}) {
            const std::string lower = TextMatch::lower(*text);
            // Lower-casing may change lengths outside ASCII; only a same-length text maps back.
            if (lower.size() != text->size()) {
                continue;
            }
            for (size_t at = lower.find(wanted); at != std::string::npos;
                 at = lower.find(wanted, at + 1)) {
                const std::string spelled = text->substr(at, vendor.size());
                if (std::any_of(spelled.begin() + 1, spelled.end(), isInner)) {
                    return spelled;
                }
            }
        }
    }
    return vendor;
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

// "3 actively exploited Palo Alto Networks vulnerabilities" and the ids behind it.
void describeVulnerabilityFamily(CyberEvent& event, const Scored& group, const Rules& rules) {
    std::string vendor = ClusterKey::vendorName(group.merged, group.items, rules);
    if (vendor.empty()) {
        const std::vector<std::string> pieces = keyPieces(*group.key);
        vendor = pieces.size() < 2 ? "vendor" : pieces[1];
    }
    vendor = ownCasing(capitalized(vendor), group.items);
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
                      TimePoint now, const Rules& rules) {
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
            event.summary = withSummary->get().summary;
        }
    }
    event.sources.assign(group.items.begin(), group.items.end());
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
        event.notifiedAt = known->notifiedAt;
        event.notifiedSeverity = known->notifiedSeverity;
        event.snoozedUntil = known->snoozedUntil;
        event.heldBack = known->heldBack;
        // The score the user last saw: that of the last notify decision until a newer one is
        // shown; kept only while it differs from the new one.
        if (known->seenScore || known->notified) {
            SeenScore seen = known->seenScore.value_or(known->currentScore());
            if (seen != event.currentScore()) {
                event.seenScore = std::move(seen);
            }
        }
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
        describeVulnerabilityFamily(event, group, rules);
    }
    return event;
}

// The working state of one process() run, one method per step.
class Run {
public:
    Run(const ScoringEngine& engine, const Settings& settings, TimePoint now)
        : m_engine(engine)
        , m_rules(engine.rules())
        , m_settings(settings)
        , m_now(now) {}

    void accept(const std::vector<RawItem>& items);
    void groupByKey();
    void groupByTitle();
    void indexKnown(const std::vector<CyberEvent>& existing);
    void buildIncidents();
    void carryOver(const std::vector<CyberEvent>& existing, bool rescoreAll);
    Pipeline::Result result();

private:
    bool isAccepted(const RawItem& item) const;
    size_t groupFor(const std::string& key);
    bool scoreGroup(Scored& scored, const std::vector<const Entry*>& relevant) const;
    bool isVulnerabilityDatabaseNoise(const Scored& scored) const;
    std::string incidentIDFor(const Scored& scored) const;
    const CyberEvent* knownWithID(const std::string& id) const;
    std::optional<Slot> place(Slot slot);
    void placeSplitting(Slot slot);

    const ScoringEngine& m_engine;
    const Rules& m_rules;
    const Settings& m_settings;
    const TimePoint m_now;

    std::vector<Entry> m_entries;
    std::vector<Group> m_groups; // in group order
    std::unordered_map<std::string, size_t> m_groupByKey;
    std::unordered_map<std::string, std::string> m_incidentOfItem;
    std::unordered_map<std::string, const CyberEvent*> m_knownByID;
    std::deque<Scored> m_built; // stable addresses for the slots
    std::vector<Slot> m_slots;
    std::unordered_map<std::string, size_t> m_slotByID;
};

// Noise and stale items go, unless an official source or the KEV catalogue vouches for them.
bool Run::isAccepted(const RawItem& item) const {
    const bool vouched = item.facts.kev || item.facts.official;
    if (item.tier != SourceTier::official && !vouched && m_engine.isNoiseTitle(item.title)) {
        return false;
    }
    return item.facts.kev ||
           secondsBetween(item.published, m_now) <= m_rules.noise.maxAgeHours * 3600;
}

void Run::accept(const std::vector<RawItem>& items) {
    m_entries.reserve(items.size());
    for (const auto& item : items) {
        if (isAccepted(item)) {
            ItemAnalysis a = m_engine.analyze(item);
            auto key = ClusterKey::clusterKey(a, item, m_rules);
            m_entries.push_back({&item, std::move(a), std::move(key)});
        }
    }
}

// An index, not a reference: adding a group may move the others.
size_t Run::groupFor(const std::string& key) {
    const auto [it, inserted] = m_groupByKey.try_emplace(key, m_groups.size());
    if (inserted) {
        m_groups.push_back({key, {}});
    }
    return it->second;
}

void Run::groupByKey() {
    for (const auto& entry : m_entries) {
        if (entry.key) {
            m_groups[groupFor(*entry.key)].entries.push_back(&entry);
        }
    }
}

// The keyless entries, oldest first, by title similarity; a new group takes the key "t:" + id.
void Run::groupByTitle() {
    std::vector<const Entry*> keyless;
    for (const auto& entry : m_entries) {
        if (!entry.key) {
            keyless.push_back(&entry);
        }
    }
    std::stable_sort(keyless.begin(), keyless.end(),
                     [](const Entry* a, const Entry* b) { return sortsEarlier(a->item, b->item); });
    TitleSimilarity::Words words;
    std::vector<TitleSimilarity::WordSet> titles;
    titles.reserve(keyless.size());
    for (const Entry* entry : keyless) {
        titles.push_back(words.titleWords(entry->item->title));
    }
    const std::vector<size_t> titleGroup = TitleSimilarity::group(titles, words);
    std::vector<size_t> titleGroups;
    for (size_t i = 0; i < keyless.size(); ++i) {
        if (titleGroup[i] == titleGroups.size()) {
            titleGroups.push_back(groupFor("t:" + keyless[i]->item->id));
        }
        m_groups[titleGroups[titleGroup[i]]].entries.push_back(keyless[i]);
    }
}

// The known incidents, by item (a later incident wins) and by id (the first one wins).
void Run::indexKnown(const std::vector<CyberEvent>& existing) {
    for (const auto& event : existing) {
        for (const auto& item : event.sources) {
            m_incidentOfItem[item.id] = event.id;
        }
        m_knownByID.try_emplace(event.id, &event);
    }
}

// Scores the group's relevant entries; false when the group yields no incident.
bool Run::scoreGroup(Scored& scored, const std::vector<const Entry*>& relevant) const {
    std::vector<const RawItem*> sorted;
    std::vector<const ItemAnalysis*> analyses;
    for (const Entry* entry : relevant) {
        sorted.push_back(entry->item);
        analyses.push_back(&entry->a);
    }
    std::stable_sort(sorted.begin(), sorted.end(), sortsEarlier);
    scored.items.reserve(sorted.size());
    for (const RawItem* item : sorted) {
        scored.items.emplace_back(*item);
    }
    scored.merged = m_engine.merge(analyses);
    scored.score = m_engine.score(scored.items, scored.merged, m_settings);
    if (!scored.score.relevant || isVulnerabilityDatabaseNoise(scored)) {
        return false;
    }

    // Best tier, then the newest, among the items whose titles name a type.
    std::vector<const RawItem*> candidates;
    for (const Entry* entry : relevant) {
        if (!entry->a.titleTypes.empty()) {
            candidates.push_back(entry->item);
        }
    }
    if (candidates.empty()) {
        candidates = sorted;
    }
    scored.headline = candidates.front();
    for (const RawItem* candidate : candidates) {
        if (ranksAbove(*candidate, *scored.headline)) {
            scored.headline = candidate;
        }
    }
    scored.newest = sorted.back()->published;
    return true;
}

// A vulnerability-database entry alone matters only in a widely deployed product (of the reach
// list or the entity files' products), from a known vendor, with a KEV listing, a likely exploit
// or a floor.
bool Run::isVulnerabilityDatabaseNoise(const Scored& scored) const {
    const bool databaseOnly =
        std::all_of(scored.items.begin(), scored.items.end(), [](const RawItem& item) {
            return item.facts.source == SourceKind::vulnerabilityDatabase;
        });
    const auto& entities = scored.merged.titleEntities;
    const bool knownVendor = std::any_of(entities.begin(), entities.end(), [](const Entity& e) {
        return e.category == EntityCategory::techVendor;
    });
    return databaseOnly && scored.merged.productIDs.empty() && scored.merged.products.empty() &&
           !knownVendor && !scored.merged.kev &&
           scored.merged.epss < m_rules.exploit.epssThreshold &&
           scored.score.breakdown.floors.empty();
}

// The incident of the oldest item that had one, else the key, which may itself name a known
// incident.
std::string Run::incidentIDFor(const Scored& scored) const {
    for (const RawItem& item : scored.items) {
        if (const auto it = m_incidentOfItem.find(item.id); it != m_incidentOfItem.end()) {
            return it->second;
        }
    }
    return *scored.key;
}

const CyberEvent* Run::knownWithID(const std::string& id) const {
    const auto it = m_knownByID.find(id);
    return it == m_knownByID.end() ? nullptr : it->second;
}

// Under one id, a group whose key is that id wins, then the higher total, then the later group;
// returns the other one.
std::optional<Slot> Run::place(Slot slot) {
    const auto [it, inserted] = m_slotByID.try_emplace(slot.event.id, m_slots.size());
    if (inserted) {
        m_slots.push_back(std::move(slot));
        return std::nullopt;
    }
    Slot& held = m_slots[it->second];
    const auto rank = [](const Slot& s) {
        return std::tuple(s.ownsItsID(), s.event.breakdown.total, s.group->order);
    };
    if (rank(slot) > rank(held)) {
        std::swap(held, slot);
    }
    return slot;
}

// Two groups that continue one known incident: the other one becomes an incident under its own
// key instead of vanishing, continuing the known incident of that id if there is one, else
// keeping the state of the incident its items came from, so a split is never announced again.
// Each group moves to its own key at most once, where nothing can displace it.
void Run::placeSplitting(Slot slot) {
    std::optional<Slot> loser = place(std::move(slot));
    while (loser && !loser->ownsItsID()) {
        const Scored& group = *loser->group;
        const CyberEvent* known = knownWithID(*group.key);
        if (known == nullptr) {
            known = knownWithID(loser->event.id);
        }
        loser = place({buildEvent(group, *group.key, known, m_now, m_rules), &group});
    }
}

void Run::buildIncidents() {
    for (size_t order = 0; order < m_groups.size(); ++order) {
        const Group& group = m_groups[order];
        std::vector<const Entry*> relevant;
        for (const Entry* entry : group.entries) {
            if (!entry->a.titleTypes.empty() || !entry->a.summaryTypes.empty()) {
                relevant.push_back(entry);
            }
        }
        if (relevant.empty()) {
            continue;
        }
        Scored& scored = m_built.emplace_back();
        scored.order = order;
        scored.key = &group.key;
        if (!scoreGroup(scored, relevant)) {
            m_built.pop_back();
            continue;
        }
        const std::string id = incidentIDFor(scored);
        placeSplitting({buildEvent(scored, id, knownWithID(id), m_now, m_rules), &scored});
    }
}

// Known incidents no group rebuilt stay, unless everything is re-scored and they had items.
void Run::carryOver(const std::vector<CyberEvent>& existing, bool rescoreAll) {
    for (const auto& event : existing) {
        if ((!rescoreAll || event.sources.empty()) &&
            m_slotByID.try_emplace(event.id, m_slots.size()).second) {
            m_slots.push_back({event, nullptr});
        }
    }
}

Pipeline::Result Run::result() {
    Pipeline::Result out;
    out.events.reserve(m_slots.size());
    for (auto& slot : m_slots) {
        out.events.push_back(std::move(slot.event));
    }
    return out;
}

} // namespace

Pipeline::Pipeline(std::shared_ptr<const ScoringEngine> engine)
    : m_engine(std::move(engine)) {}

Pipeline::Result Pipeline::process(const std::vector<RawItem>& items,
                                   const std::vector<CyberEvent>& existing,
                                   const Settings& settings, TimePoint now, bool rescoreAll) const {
    Run run(*m_engine, settings, now);
    run.accept(items);
    run.groupByKey();
    run.groupByTitle();
    run.indexKnown(existing);
    run.buildIncidents();
    run.carryOver(existing, rescoreAll);
    return run.result();
}

} // namespace korvane
