#include "scoring/ItemAnalyzer.hpp"

#include "model/Region.hpp"
#include "text/TextMatch.hpp"

#include <algorithm>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace korvane {

namespace {

using Piece = TermGroups::Piece;

// Critical from 9, high from 7: the CVSS ratings a vulnerability type follows from.
constexpr double criticalCVSS = 9;
constexpr double highCVSS = 7;

std::string upper(std::string_view text) {
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
        .toUpper(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

void addType(std::set<std::string>& types, std::string_view id) {
    types.emplace(id);
}

void appendNew(std::vector<Entity>& into, const std::vector<Entity>& from) {
    for (const auto& entity : from) {
        if (std::find(into.begin(), into.end(), entity) == into.end()) {
            into.push_back(entity);
        }
    }
}

void removeTitleTypes(ItemAnalysis& a) {
    for (const auto& id : a.titleTypes) {
        a.summaryTypes.erase(id);
    }
}

} // namespace

ItemAnalyzer::ItemAnalyzer(const Rules& rules, const EntityDB& entities)
    : m_rules(rules)
    , m_entities(entities) {
    compileTerms();
    for (const auto& entity : m_entities.entities()) {
        if (m_rules.vocabulary.isAdvisoryAgency(TextMatch::lower(entity.name))) {
            m_agencyNames.insert(entity.name);
        }
    }
}

void ItemAnalyzer::compileTerms() {
    for (const auto& type : m_rules.eventTypes) {
        TypeTerms terms;
        terms.any = m_terms.add(type.any.value_or(std::vector<std::string>{}));
        for (const auto& inner : type.all.value_or(std::vector<std::vector<std::string>>{})) {
            terms.all.push_back(m_terms.add(inner));
        }
        m_typeTerms.push_back(std::move(terms));
    }
    m_millionsTerms = m_terms.add(m_rules.scale.millionsPhrases);
    for (const auto& type : m_rules.scale.sensitiveData.types) {
        m_sensitiveTerms.push_back(m_terms.add(type.terms));
    }
    for (const auto& reach : m_rules.productReach) {
        m_reachTerms.push_back(m_terms.add(reach.terms));
    }
    m_unauthRCETerms = m_terms.add(m_rules.exploit.unauthRCETerms);
    m_noInteractionTerms = m_terms.add(m_rules.exploit.noInteractionTerms);
    m_pocTerms = m_terms.add(m_rules.exploit.pocTerms);
    m_customerDataTerms = m_terms.add(m_rules.vocabulary.customerDataTerms);
    m_hedgeTerms = m_terms.add(m_rules.confirmation.hedgeTerms);
    m_researchTerms = m_terms.add(m_rules.noise.researchCapTerms);
    for (const auto& [code, words] : m_rules.vocabulary.placeWords) {
        for (const auto& word : words) {
            m_placeWords.emplace_back(m_terms.add({word}), code);
        }
    }
    m_terms.build();
}

bool ItemAnalyzer::typeMatches(const Found& found, Piece piece, const TypeTerms& type) const {
    if (found.in(piece, type.any)) {
        return true;
    }
    return !type.all.empty() && std::all_of(type.all.begin(), type.all.end(),
                                            [&](Group inner) { return found.in(piece, inner); });
}

ItemAnalysis ItemAnalyzer::analyze(const RawItem& item) const {
    const Found found = m_terms.find(TextMatch::lower(item.title), TextMatch::lower(item.summary));
    ItemAnalysis a;
    addEventTypes(a, found);
    addFacts(a, item);
    addEntities(a, item);
    addTextFacts(a, item, found);
    a.country = countryOf(a, item, found);
    return a;
}

// A type found in the title is never also listed for the summary.
void ItemAnalyzer::addEventTypes(ItemAnalysis& a, const Found& found) const {
    for (size_t i = 0; i < m_rules.eventTypes.size(); ++i) {
        const std::string& id = m_rules.eventTypes[i].id;
        if (typeMatches(found, Piece::title, m_typeTerms[i])) {
            a.titleTypes.insert(id);
        } else if (typeMatches(found, Piece::summary, m_typeTerms[i])) {
            a.summaryTypes.insert(id);
        }
    }
    removeTitleTypes(a);
}

// What the source vouches for, and the CVE ids of meta and text.
void ItemAnalyzer::addFacts(ItemAnalysis& a, const RawItem& item) {
    const ItemFacts& facts = item.facts;
    if (facts.kev) {
        a.kev = true;
        addType(a.titleTypes, EventTypeID::zeroDayExploited);
    }
    if (facts.cvss) {
        a.cvss = *facts.cvss;
        if (a.cvss >= criticalCVSS) {
            addType(a.titleTypes, EventTypeID::criticalVuln);
        } else if (a.cvss >= highCVSS) {
            addType(a.titleTypes, EventTypeID::highVuln);
        }
    }
    // A probability: anything outside 0...1 is not one.
    if (facts.epss && *facts.epss >= 0 && *facts.epss <= 1) {
        a.epss = *facts.epss;
    }
    if (facts.ssvc) {
        a.ssvc = SSVC::decide(*facts.ssvc);
    }
    a.ransomwareCampaign = facts.ransomwareCampaign;
    if (facts.claimed) {
        addType(a.titleTypes, EventTypeID::claim);
    }
    if (facts.records && *facts.records > 0) {
        a.records = *facts.records;
        addType(a.titleTypes, EventTypeID::dataBreach);
    }
    if (const std::string* cve = item.metaValue("cve")) {
        a.cves.insert(upper(*cve));
    }
    for (const auto& cve : TextMatch::cveIDs(item.title + " " + item.summary)) {
        a.cves.insert(upper(cve));
    }
}

// Advisory agencies report incidents; they are never their victims.
void ItemAnalyzer::addEntities(ItemAnalysis& a, const RawItem& item) const {
    const std::string* victim = item.metaValue("victim");
    for (auto& entity : m_entities.match(item.title + " " + (victim ? *victim : std::string()))) {
        if (m_agencyNames.count(entity.name) == 0) {
            a.titleEntities.push_back(std::move(entity));
        }
    }
    for (auto& entity : m_entities.match(item.summary)) {
        if (m_agencyNames.count(entity.name) == 0 &&
            std::find(a.titleEntities.begin(), a.titleEntities.end(), entity) ==
                a.titleEntities.end()) {
            a.summaryEntities.push_back(std::move(entity));
        }
    }
}

// Counts and flags read from the wording; the source's record count wins over the text's.
void ItemAnalyzer::addTextFacts(ItemAnalysis& a, const RawItem& item, const Found& found) const {
    const std::string sentences = item.title + ". " + item.summary;
    if (a.records <= 0) {
        if (const auto records = TextMatch::recordsMentioned(sentences)) {
            a.records = *records;
        }
    }
    a.millions = found.in(Piece::whole, m_millionsTerms);
    a.devices = TextMatch::exposedDevices(sentences).value_or(0);

    const auto& sensitiveTypes = m_rules.scale.sensitiveData.types;
    for (size_t i = 0; i < sensitiveTypes.size(); ++i) {
        if (found.in(Piece::whole, m_sensitiveTerms[i])) {
            a.sensitive.insert(sensitiveTypes[i].id);
        }
    }
    for (size_t i = 0; i < m_rules.productReach.size(); ++i) {
        if (found.in(Piece::whole, m_reachTerms[i])) {
            a.productIDs.insert(m_rules.productReach[i].id);
        }
    }
    a.unauthRCE = found.in(Piece::whole, m_unauthRCETerms);
    a.noInteraction = found.in(Piece::whole, m_noInteractionTerms);
    a.poc = found.in(Piece::whole, m_pocTerms);
    a.customerData = found.in(Piece::whole, m_customerDataTerms);
    a.hedged = found.in(Piece::title, m_hedgeTerms);
    a.research = found.in(Piece::title, m_researchTerms);
}

// The source's country, else the weightiest title organisation's, else the first place word of
// the title, then of the summary. Summary entities never place an incident.
std::optional<std::string> ItemAnalyzer::countryOf(const ItemAnalysis& a, const RawItem& item,
                                                   const Found& found) const {
    if (const std::string* country = item.metaValue("country")) {
        if (std::string code = upper(*country); Region::isKnown(code)) {
            return code;
        }
    }
    const Entity* best = nullptr;
    for (const auto& entity : a.titleEntities) {
        if (entity.country != "XX" &&
            (best == nullptr ||
             m_rules.sectorWeight(entity.category) > m_rules.sectorWeight(best->category))) {
            best = &entity;
        }
    }
    if (best != nullptr) {
        return best->country;
    }
    for (const Piece piece : {Piece::title, Piece::summary}) {
        for (const auto& [word, code] : m_placeWords) {
            if (found.in(piece, word)) {
                return code;
            }
        }
    }
    return std::nullopt;
}

ItemAnalysis ItemAnalyzer::merge(const std::vector<ItemAnalysis>& analyses) {
    ItemAnalysis m;
    m.hedged = true;
    m.research = true;
    for (const auto& a : analyses) {
        m.titleTypes.insert(a.titleTypes.begin(), a.titleTypes.end());
        m.summaryTypes.insert(a.summaryTypes.begin(), a.summaryTypes.end());
        appendNew(m.titleEntities, a.titleEntities);
        appendNew(m.summaryEntities, a.summaryEntities);
        if (!m.country) {
            m.country = a.country;
        }
        m.records = std::max(m.records, a.records);
        m.millions = m.millions || a.millions;
        m.devices = std::max(m.devices, a.devices);
        m.sensitive.insert(a.sensitive.begin(), a.sensitive.end());
        m.productIDs.insert(a.productIDs.begin(), a.productIDs.end());
        m.kev = m.kev || a.kev;
        m.unauthRCE = m.unauthRCE || a.unauthRCE;
        m.noInteraction = m.noInteraction || a.noInteraction;
        m.poc = m.poc || a.poc;
        m.epss = std::max(m.epss, a.epss);
        m.cvss = std::max(m.cvss, a.cvss);
        if (a.ssvc && (!m.ssvc || *a.ssvc > *m.ssvc)) {
            m.ssvc = a.ssvc;
        }
        m.ransomwareCampaign = m.ransomwareCampaign || a.ransomwareCampaign;
        m.customerData = m.customerData || a.customerData;
        m.hedged = m.hedged && a.hedged;
        m.research = m.research && a.research;
        m.cves.insert(a.cves.begin(), a.cves.end());
    }
    removeTitleTypes(m);
    return m;
}

} // namespace korvane
