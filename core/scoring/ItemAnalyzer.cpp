/*
 * Turns one raw item into an ItemAnalysis for scoring, and folds a cluster's analyses into one.
 * Construction compiles every rule-set term list into term groups once and gives each database
 * entity a role (product, advisory agency or party). analyze lowers title and summary, runs one
 * term search over both, then fills event types, source facts, entities, wording facts and finally
 * the country, which reads the title entities found before it. Place words live in a separate term
 * set that is searched only after attacker qualifiers are blanked out.
 */
#include "scoring/ItemAnalyzer.hpp"

#include "model/Region.hpp"
#include "text/TextMatch.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace korvane {

namespace {

using Piece = TermGroups::Piece;

// Critical from 9, high from 7: the CVSS ratings a vulnerability type follows from.
constexpr double criticalCVSS = 9;
constexpr double highCVSS = 7;
// An old flaw newly listed as exploited is no emergency: its CVE year this many years or more
// before the listing.
constexpr int oldCVEYears = 3;

// Every CVE id ("CVE-2008-4128") is from oldCVEYears or more before the item; false without ids.
bool onlyOldCVEs(const std::set<std::string>& cves, TimePoint published) {
    const int year = static_cast<int>(
        std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(published)).year());
    // The year is characters 4 to 7 of the id: "CVE-2008-4128" in an item published in 2011 gives
    // 2008 <= 2011 - 3, so it counts as old; published in 2010 it does not, and one recent id
    // among old ones makes the result false.
    return !cves.empty() && std::all_of(cves.begin(), cves.end(), [year](const std::string& cve) {
        return cve.size() > 8 && std::stoi(cve.substr(4, 4)) <= year - oldCVEYears;
    });
}

// Pure ASCII is uppercased byte by byte; any byte from 0x80 up sends the whole text through ICU's
// root-locale case mapping, which may change its length ("ß" becomes "SS").
std::string upper(std::string_view text) {
    if (std::all_of(text.begin(), text.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string out(text);
        for (char& c : out) {
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
            }
        }
        return out;
    }
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
        .toUpper(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

void addType(std::set<std::string>& types, std::string_view id) {
    types.emplace(id);
}

// Keeps first-seen order and skips entities already present by Entity equality.
void appendNew(std::vector<Entity>& into, const std::vector<Entity>& from) {
    for (const auto& entity : from) {
        if (std::find(into.begin(), into.end(), entity) == into.end()) {
            into.push_back(entity);
        }
    }
}

// Keeps the title and summary type sets disjoint; merge needs it when one item has a type in its
// title and another has it in its summary.
void removeTitleTypes(ItemAnalysis& a) {
    for (const auto& id : a.titleTypes) {
        a.summaryTypes.erase(id);
    }
}

} // namespace

// Terms are compiled first. Agency status goes by name, so a non-product entity that shares its
// name with an advisory agency is an agency too; the product check comes first, so a product is
// never an agency.
ItemAnalyzer::ItemAnalyzer(const Rules& rules, const EntityDB& entities)
    : m_rules(rules)
    , m_entities(entities) {
    compileTerms();
    std::unordered_set<std::string> agencyNames;
    for (const auto& entity : m_entities.entities()) {
        if (m_rules.vocabulary.isAdvisoryAgency(TextMatch::lower(entity.name))) {
            agencyNames.insert(entity.name);
        }
    }
    m_entityRoles.reserve(m_entities.count());
    // Pushed in database order, so a position returned by matchPositions indexes this vector
    // directly.
    for (const auto& entity : m_entities.entities()) {
        m_entityRoles.push_back(entity.category == EntityCategory::product ? EntityRole::product
                                : agencyNames.count(entity.name) > 0       ? EntityRole::agency
                                                                           : EntityRole::party);
    }
}

// Every group is added before its TermGroups is built. Type groups are pushed in eventTypes order
// so that index i in m_typeTerms is rule i. Noise terms get a set of their own so isNoiseTitle
// searches nothing else.
void ItemAnalyzer::compileTerms() {
    for (const auto& type : m_rules.eventTypes) {
        TypeTerms terms;
        terms.any = m_terms.add(type.any.value_or(std::vector<std::string>{}));
        for (const auto& inner : type.all.value_or(std::vector<std::vector<std::string>>{})) {
            terms.all.push_back(m_terms.add(inner));
        }
        if (type.unless) {
            terms.unless = m_terms.add(*type.unless);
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
    const Vocabulary& vocabulary = m_rules.vocabulary;
    m_customerDataTerms = m_terms.add(vocabulary.customerDataTerms);
    m_limitingTerms = m_terms.add(vocabulary.limitingTerms);
    m_confirmedTerms = m_terms.add(vocabulary.confirmedTerms);
    m_hedgeTerms = m_terms.add(m_rules.confirmation.hedgeTerms);
    m_researchTerms = m_terms.add(m_rules.noise.researchCapTerms);
    std::vector<std::string> allPlaceWords;
    for (const auto& [code, words] : vocabulary.placeWords) {
        for (const auto& word : words) {
            // One group per word, in the vocabulary's iteration order; countryOf returns the first
            // hit in this order, so it sets precedence between place words.
            m_placeWords.emplace_back(m_placeTerms.add({word}), code);
            allPlaceWords.push_back(word);
        }
    }
    if (std::none_of(allPlaceWords.begin(), allPlaceWords.end(), [](const std::string& word) {
            return word.starts_with(' ') || word.ends_with(' ') ||
                   word.find("  ") != std::string::npos;
        })) {
        m_anyPlaceTerms = m_terms.add(allPlaceWords);
    }
    for (const auto& word : vocabulary.attackerWords) {
        // An entry such as "-linked" is kept with its hyphen and matches by word ending, e.g.
        // "kremlin-linked"; other entries must equal the whole next word.
        if (word.starts_with('-')) {
            m_attackerEndings.push_back(word);
        } else {
            m_attackerWords.insert(word);
        }
    }
    m_terms.build();
    m_placeTerms.build();
    m_noiseGroup = m_noiseTerms.add(m_rules.noise.dropTitleTerms);
    m_noiseTerms.build();
}

bool ItemAnalyzer::isNoiseTitle(std::string_view title) const {
    // An empty summary is passed, so only the title piece can match.
    return m_noiseTerms.find(TextMatch::lower(title), {}).in(Piece::title, m_noiseGroup);
}

bool ItemAnalyzer::typeMatches(const Found& found, Piece piece, const TypeTerms& type) const {
    // An "unless" hit vetoes the type even when "any" matches; an empty "all" list never matches
    // by itself.
    if (type.unless && found.in(piece, *type.unless)) {
        return false;
    }
    if (found.in(piece, type.any)) {
        return true;
    }
    return !type.all.empty() && std::all_of(type.all.begin(), type.all.end(),
                                            [&](Group inner) { return found.in(piece, inner); });
}

ItemAnalysis ItemAnalyzer::analyze(const RawItem& item) const {
    const std::string title = TextMatch::lower(item.title);
    const std::string summary = TextMatch::lower(item.summary);
    const Found found = m_terms.find(title, summary);
    ItemAnalysis a;
    // addEventTypes and addFacts come before addTextFacts, which reads the source's record count
    // and the KEV flag and CVE ids; addEntities must precede countryOf, which ranks the title
    // entities.
    addEventTypes(a, found);
    addFacts(a, item);
    addEntities(a, item);
    addTextFacts(a, item, title, summary, found);
    a.country = countryOf(a, item, title, summary, found);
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
    // Source facts count as title types: a KEV listing adds zeroDayExploited, CVSS 9.8 adds
    // criticalVuln, 7.5 highVuln, 6.9 neither, and a positive record count adds dataBreach.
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
        // Upper case lets "cve-2024-1234" from text and "CVE-2024-1234" from meta collapse into
        // one set entry.
        a.cves.insert(upper(*cve));
    }
    // No id spans the blank that joins title and summary: each piece alone finds the same ids.
    for (const std::string* text : {&item.title, &item.summary}) {
        for (const auto& cve : TextMatch::cveIDs(*text)) {
            a.cves.insert(upper(cve));
        }
    }
}

// Advisory agencies report incidents; they are never their victims.
void ItemAnalyzer::addEntities(ItemAnalysis& a, const RawItem& item) const {
    const std::string* victim = item.metaValue("victim");
    // A trailing blank adds no word, so without a victim the title alone is matched.
    const std::string withVictim = victim ? TextMatch::joined({item.title, " ", *victim}) : "";
    const auto& entities = m_entities.entities();
    // Products go to their own set whether in title or summary; agencies are dropped in both
    // passes.
    for (const size_t number : m_entities.matchPositions(victim ? withVictim : item.title)) {
        if (m_entityRoles[number] == EntityRole::product) {
            a.products.insert(entities[number].name);
        } else if (m_entityRoles[number] == EntityRole::party) {
            a.titleEntities.push_back(entities[number]);
        }
    }
    // A party already found in the title is not listed again for the summary.
    for (const size_t number : m_entities.matchPositions(item.summary)) {
        const Entity& entity = entities[number];
        if (m_entityRoles[number] == EntityRole::product) {
            a.products.insert(entity.name);
        } else if (m_entityRoles[number] == EntityRole::party &&
                   std::find(a.titleEntities.begin(), a.titleEntities.end(), entity) ==
                       a.titleEntities.end()) {
            a.summaryEntities.push_back(entity);
        }
    }
}

// Counts and flags read from the wording; the source's record count wins over the text's.
void ItemAnalyzer::addTextFacts(ItemAnalysis& a, const RawItem& item, std::string_view titleLower,
                                std::string_view summaryLower, const Found& found) const {
    // The ". " keeps a count at the end of the title from running into the summary's first words.
    const std::string sentences = TextMatch::joined({item.title, ". ", item.summary});
    // The text is read only when the source gave no positive count: with 5000 records from the
    // source, "2 million records" in the summary is ignored.
    if (a.records <= 0) {
        if (const auto records = TextMatch::recordsMentioned(sentences)) {
            a.records = *records;
        }
    }
    a.millions = found.in(Piece::whole, m_millionsTerms);
    // No letter joins title and summary in the sentences, so their lower cases serve.
    a.devices = TextMatch::exposedDevices(sentences, {titleLower, summaryLower}).value_or(0);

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
    // No CVE ids never blocks it; a KEV item published in 2024 whose only id is CVE-2019-x does. A
    // limiting term is overridden by unauthenticated-RCE or no-interaction wording.
    a.kevUnconditional =
        a.kev && !onlyOldCVEs(a.cves, item.published) &&
        (a.unauthRCE || a.noInteraction || !found.in(Piece::whole, m_limitingTerms));
    // Confirmation, hedging and research wording count only in the title.
    a.confirmedInTitle = found.in(Piece::title, m_confirmedTerms);
    a.hedged = found.in(Piece::title, m_hedgeTerms);
    a.research = found.in(Piece::title, m_researchTerms);
}

// The source's country, else the weightiest title organisation's, else the first place word of
// the title, then of the summary, that does not qualify the attacker. Summary entities never place
// an incident.
std::optional<std::string> ItemAnalyzer::countryOf(const ItemAnalysis& a, const RawItem& item,
                                                   std::string_view titleLower,
                                                   std::string_view summaryLower,
                                                   const Found& found) const {
    if (const std::string* country = item.metaValue("country")) {
        // An unknown code in the meta falls through to the entity and place-word steps.
        if (std::string code = upper(*country); Region::isKnown(code)) {
            return code;
        }
    }
    const Entity* best = nullptr;
    for (const auto& entity : a.titleEntities) {
        // The comparison is strict, so among title entities of equal sector weight the first one
        // matched wins.
        if (entity.country != "XX" &&
            (best == nullptr ||
             m_rules.sectorWeight(entity.category) > m_rules.sectorWeight(best->category))) {
            best = &entity;
        }
    }
    if (best != nullptr) {
        return best->country;
    }
    // When no place word occurs at all in the unblanked text, blanking cannot add one, so the two
    // withoutAttackers passes are skipped.
    if (m_anyPlaceTerms && !found.in(Piece::title, *m_anyPlaceTerms) &&
        !found.in(Piece::summary, *m_anyPlaceTerms)) {
        return std::nullopt;
    }
    const Found places =
        m_placeTerms.find(withoutAttackers(titleLower), withoutAttackers(summaryLower));
    // The title wins over the summary, and within a piece the table order decides, not position in
    // the text: a title naming two places returns whichever word m_placeWords lists first.
    for (const Piece piece : {Piece::title, Piece::summary}) {
        for (const auto& [word, code] : m_placeWords) {
            if (places.in(piece, word)) {
                return code;
            }
        }
    }
    return std::nullopt;
}

// Blanks each blank-separated word that an attacker word follows or that ends in an attacker
// ending, so "russian hackers hit german hospital" keeps only "german" as a place.
std::string ItemAnalyzer::withoutAttackers(std::string_view lowered) const {
    // Words are split on blanks and compared with trailing punctuation stripped, so "hackers,"
    // matches "hackers". Only the word before an attacker word is blanked, not the attacker word
    // itself. Blanks replace characters one for one, keeping the length and word boundaries
    // unchanged.
    std::string out(lowered);
    const auto bare = [](std::string_view word) {
        while (!word.empty() && std::ispunct(static_cast<unsigned char>(word.back())) != 0) {
            word.remove_suffix(1);
        }
        return word;
    };
    size_t start = out.find_first_not_of(' ');
    while (start != std::string::npos) {
        // A last word has no following blank, so npos becomes the text's end.
        const size_t end = std::min(out.find(' ', start), out.size());
        // Words are read from the unchanged input, so blanking one word never alters the check on
        // the next.
        const std::string_view word = bare(std::string_view(lowered).substr(start, end - start));
        const size_t nextStart = out.find_first_not_of(' ', end);
        const size_t nextEnd = nextStart == std::string::npos
                                   ? nextStart
                                   : std::min(out.find(' ', nextStart), out.size());
        const bool beforeAttacker =
            nextStart != std::string::npos &&
            m_attackerWords.contains(
                bare(std::string_view(lowered).substr(nextStart, nextEnd - nextStart)));
        const bool attackerEnding =
            std::any_of(m_attackerEndings.begin(), m_attackerEndings.end(),
                        [&](const std::string& ending) { return word.ends_with(ending); });
        if (beforeAttacker || attackerEnding) {
            std::fill(out.begin() + static_cast<std::ptrdiff_t>(start),
                      out.begin() + static_cast<std::ptrdiff_t>(end), ' ');
        }
        start = nextStart;
    }
    return out;
}

ItemAnalysis ItemAnalyzer::merge(const std::vector<const ItemAnalysis*>& analyses) {
    ItemAnalysis m;
    // Start true so the AND over items can only clear them; an empty list leaves both true and
    // every other field at its default.
    m.hedged = true;
    m.research = true;
    for (const ItemAnalysis* analysis : analyses) {
        const ItemAnalysis& a = *analysis;
        m.titleTypes.insert(a.titleTypes.begin(), a.titleTypes.end());
        m.summaryTypes.insert(a.summaryTypes.begin(), a.summaryTypes.end());
        appendNew(m.titleEntities, a.titleEntities);
        appendNew(m.summaryEntities, a.summaryEntities);
        // The first analysis with a country places the cluster, so input order matters here and in
        // entity order.
        if (!m.country) {
            m.country = a.country;
        }
        // Maxima, not sums: two reports of the same 2M-record breach still give 2M.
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
        // The most urgent decision by SSVC ordering is kept; items without one never clear it.
        if (a.ssvc && (!m.ssvc || *a.ssvc > *m.ssvc)) {
            m.ssvc = a.ssvc;
        }
        m.ransomwareCampaign = m.ransomwareCampaign || a.ransomwareCampaign;
        m.customerData = m.customerData || a.customerData;
        m.kevUnconditional = m.kevUnconditional || a.kevUnconditional;
        m.confirmedInTitle = m.confirmedInTitle || a.confirmedInTitle;
        m.products.insert(a.products.begin(), a.products.end());
        m.hedged = m.hedged && a.hedged;
        m.research = m.research && a.research;
        m.cves.insert(a.cves.begin(), a.cves.end());
    }
    // A type in one item's title and another's summary stays only as a title type.
    removeTitleTypes(m);
    return m;
}

} // namespace korvane
