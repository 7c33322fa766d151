/*
 * Builds fixtures for store tests: a scoring pipeline with four event types and five banks,
 * official raw items with facts derived from their meta, and incidents already marked as notified.
 */
#include "StoreFixtures.hpp"

#include "resources/EntityDB.hpp"
#include "scoring/ScoringEngine.hpp"

namespace korvane::test {

std::shared_ptr<const Pipeline> exactScorePipeline(double kevPoints) {
    Rules rules;
    rules.thresholds = {35, 60, 80};
    // Each type matches only the invented term "zz" plus its id. For example, "zzhigh" selects
    // type "high" with base 65, so test titles choose a type without using real words.
    for (const auto& [id, base] :
         {std::pair{"critical", 90.0}, {"high", 65.0}, {"medium", 45.0}, {"low", 25.0}}) {
        Rules::EventType type;
        type.id = id;
        type.label = std::string("Type ") + id;
        type.base = base;
        type.any = std::vector<std::string>{std::string("zz") + id};
        rules.eventTypes.push_back(type);
    }
    rules.exploit.kev = kevPoints;
    rules.noise.maxAgeHours = 48;
    EntityDB entities;
    for (const char* name : {"Alphacorp", "Bravocorp", "Charliecorp", "Deltacorp", "Echocorp"}) {
        // The five banks are registered without aliases or extra terms, so only their plain names
        // match.
        entities.add(Entity{name, "bank", "XX", false}, {}, {});
    }
    return std::make_shared<const Pipeline>(
        std::make_shared<const ScoringEngine>(std::move(rules), std::move(entities)));
}

RawItem officialItem(const std::string& id, const std::string& title, TimePoint published,
                     Meta meta, const std::string& sourceName) {
    // Official tier, a fixed feed id, and a link built from the id, so each id gives a distinct
    // URL.
    RawItem item{id,
                 "test-feed",
                 sourceName,
                 SourceTier::official,
                 title,
                 "",
                 "https://example.com/" + id,
                 published,
                 std::move(meta)};
    item.deriveFacts();
    return item;
}

CyberEvent notifiedIncident(const std::string& id, Severity severity, TimePoint raisedAt,
                            const std::string& headline) {
    CyberEvent event;
    event.id = id;
    event.headline = headline.empty() ? "Incident " + id : headline;
    event.url = "https://example.com/" + id;
    // All three timestamps start at raisedAt.
    event.firstSeen = event.lastUpdated = event.raisedAt = raisedAt;
    event.breakdown.severity = severity;
    event.notified = true;
    event.notifiedSeverity = severity;
    return event;
}

} // namespace korvane::test
