#pragma once

#include "model/RawItem.hpp"
#include "resources/EntityDB.hpp"
#include "resources/Rules.hpp"
#include "scoring/TermGroups.hpp"
#include "text/StringHash.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace korvane {

// Every fact about one item (or, merged, one cluster) that scoring needs.
struct ItemAnalysis {
    std::set<std::string> titleTypes;
    std::set<std::string> summaryTypes;
    std::vector<Entity> titleEntities;
    std::vector<Entity> summaryEntities;
    std::optional<std::string> country;
    double records = 0;
    bool millions = false;
    double devices = 0;
    std::set<std::string> sensitive;
    std::set<std::string> productIDs;
    bool kev = false;
    bool unauthRCE = false;
    bool noInteraction = false;
    bool poc = false;
    double epss = 0;
    double cvss = 0;
    // CISA's most urgent SSVC decision on the CVEs.
    std::optional<SSVC::Decision> ssvc;
    bool ransomwareCampaign = false;
    bool customerData = false;
    bool kevUnconditional = false;  // KEV-listed, and no wording limits the flaw
    bool confirmedInTitle = false;  // the victim or an authority confirms
    std::set<std::string> products; // widely deployed products named (entity category "product")
    bool hedged = false;
    bool research = false;
    std::set<std::string> cves; // upper case

    bool operator==(const ItemAnalysis&) const = default;
};

// Reads one item with the rule set's terms, the vocabulary and the entity database. Keeps
// references to both: they must outlive it. Immutable after construction.
class ItemAnalyzer {
public:
    ItemAnalyzer(const Rules& rules, const EntityDB& entities);

    ItemAnalysis analyze(const RawItem& item) const;
    // Whether the title passes the term test for a noise term of the rule set.
    bool isNoiseTitle(std::string_view title) const;
    // One analysis for a cluster: unions, maxima, "any" flags, and hedged and research only when
    // every analysis is.
    static ItemAnalysis merge(const std::vector<const ItemAnalysis*>& analyses);

private:
    using Group = TermGroups::Group;
    using Found = TermGroups::Found;
    struct TypeTerms {
        Group any = 0;
        std::vector<Group> all; // empty: the type has no "all" condition
        std::optional<Group> unless;
    };

    void compileTerms();
    bool typeMatches(const Found& found, TermGroups::Piece piece, const TypeTerms& type) const;

    void addEventTypes(ItemAnalysis& a, const Found& found) const;
    static void addFacts(ItemAnalysis& a, const RawItem& item);
    void addEntities(ItemAnalysis& a, const RawItem& item) const;
    void addTextFacts(ItemAnalysis& a, const RawItem& item, std::string_view titleLower,
                      std::string_view summaryLower, const Found& found) const;
    std::optional<std::string> countryOf(const ItemAnalysis& a, const RawItem& item,
                                         std::string_view titleLower, std::string_view summaryLower,
                                         const Found& found) const;
    std::string withoutAttackers(std::string_view lowered) const;

    const Rules& m_rules;
    const EntityDB& m_entities;

    TermGroups m_terms;
    TermGroups m_noiseTerms; // only the noise title terms
    Group m_noiseGroup = 0;
    std::vector<TypeTerms> m_typeTerms; // parallel to rules.eventTypes
    Group m_millionsTerms = 0;
    std::vector<Group> m_sensitiveTerms; // parallel to rules.scale.sensitiveData.types
    std::vector<Group> m_reachTerms;     // parallel to rules.productReach
    Group m_unauthRCETerms = 0;
    Group m_noInteractionTerms = 0;
    Group m_pocTerms = 0;
    Group m_customerDataTerms = 0;
    Group m_limitingTerms = 0;
    Group m_confirmedTerms = 0;
    Group m_hedgeTerms = 0;
    Group m_researchTerms = 0;
    // Place words are looked up in text whose attacker qualifiers are blanked out.
    TermGroups m_placeTerms;
    std::vector<std::pair<Group, std::string>> m_placeWords; // in table order, with codes
    // Any place word, in the item's own text: blanking attacker words can only remove place
    // words, so without one there is no blanking to do. Unset when a place word holds a blank at
    // either end or two in a row, where that would not hold.
    std::optional<Group> m_anyPlaceTerms;
    std::unordered_set<std::string, StringHash, std::equal_to<>> m_attackerWords;
    std::vector<std::string> m_attackerEndings;
    // What each entity of the database is to an item: advisory agencies report incidents and
    // are never their victims; products are counted apart.
    enum class EntityRole : uint8_t { party, product, agency };
    std::vector<EntityRole> m_entityRoles; // parallel to the database's entities
};

} // namespace korvane
