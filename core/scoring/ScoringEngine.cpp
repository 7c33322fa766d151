#include "scoring/ScoringEngine.hpp"

#include "model/Region.hpp"
#include "text/Decimal.hpp"
#include "text/TextMatch.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace korvane {

namespace {

const std::vector<std::string> customerDataTerms = {
    "customer",  "customers",   "client data",   "account holders", "patients",
    "user data", "users' data", "members' data", "member data"};

constexpr std::array<std::string_view, 10> advisoryAgencies = {
    "cybersecurity and infrastructure security agency",
    "cisa",
    "ncsc",
    "national cyber security centre",
    "national cyber security center",
    "australian cyber security centre",
    "acsc",
    "us-cert",
    "canadian centre for cyber security",
    "australian signals directorate"};

// Row order, then word order within a row, decides which place wins.
const std::vector<std::pair<std::string, std::vector<std::string>>> placeWords = {
    {"AU",
     {"australia", "australian", "australians", "aussie", "sydney", "melbourne", "brisbane",
      "perth", "adelaide", "canberra", "queensland", "new south wales", "nsw"}},
    {"NZ", {"new zealand", "kiwi", "auckland", "wellington"}},
    {"US", {"united states", "u.s.", "american", "america"}},
    {"GB", {"united kingdom", "britain", "british", "england", "london", "uk"}},
    {"CA", {"canada", "canadian"}},
    {"IE", {"ireland", "irish"}},
    {"DE", {"germany", "german"}},
    {"FR", {"france", "french"}},
    {"JP", {"japan", "japanese"}},
    {"KR", {"south korea", "korean"}},
    {"IN", {"india", "indian"}},
    {"SG", {"singapore"}},
    {"HK", {"hong kong"}},
    {"ID", {"indonesia"}},
    {"MY", {"malaysia"}},
    {"CN", {"china", "chinese"}},
    {"RU", {"russia", "russian"}},
    {"UA", {"ukraine", "ukrainian"}},
    {"IL", {"israel"}},
    {"BR", {"brazil"}},
    {"NL", {"netherlands", "dutch"}},
    {"ES", {"spain"}},
    {"IT", {"italy", "italian"}},
    {"SE", {"sweden", "swedish"}},
    {"NO", {"norway"}},
    {"ZA", {"south africa"}},
};

const std::set<std::string, std::less<>> vulnFamily = {"zero_day_exploited", "critical_vuln",
                                                       "high_vuln"};
const std::set<std::string, std::less<>> reachTypes = {"zero_day_exploited", "critical_vuln",
                                                       "high_vuln", "supply_chain", "ai_incident"};

std::string categoryLabel(const std::string& category) {
    static const std::map<std::string, std::string, std::less<>> labels = {
        {"bank", "bank"},
        {"financial", "financial services"},
        {"critical_infra", "critical infrastructure"},
        {"government", "government"},
        {"health", "healthcare"},
        {"tech_vendor", "tech vendor"},
        {"essential_consumer", "household brand"},
        {"large_enterprise", "large enterprise"}};
    const auto it = labels.find(category);
    return it == labels.end() ? category : it->second;
}

std::string upper(std::string_view text) {
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
        .toUpper(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

std::string entityLabel(const Entity& entity) {
    return entity.name + " (" + categoryLabel(entity.category) + ")";
}

template <typename T>
bool sharesAny(const std::vector<std::string>& wanted, const T& have) {
    return std::any_of(wanted.begin(), wanted.end(),
                       [&](const std::string& id) { return have.count(id) > 0; });
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            out += separator;
        }
        out += parts[i];
    }
    return out;
}

// printf into a string of whatever length the value needs (a count of 1e300 is possible).
std::string formatted(const char* format, double value) {
    const int length = std::snprintf(nullptr, 0, format, value);
    std::string out(static_cast<size_t>(std::max(length, 0)), '\0');
    std::snprintf(out.data(), out.size() + 1, format, value);
    return out;
}

bool isOfficial(const RawItem& item) {
    return item.tier == SourceTier::official || item.flag("official");
}

// Tiers largest `min` first; equal minimums keep their file order.
std::optional<Rules::Tier> tierFor(std::vector<Rules::Tier> tiers, double value) {
    std::stable_sort(tiers.begin(), tiers.end(),
                     [](const Rules::Tier& a, const Rules::Tier& b) { return a.min > b.min; });
    for (const auto& tier : tiers) {
        if (value >= tier.min) {
            return tier;
        }
    }
    return std::nullopt;
}

} // namespace

// Which term groups matched an item's title, summary and whole text (one bit each).
struct ScoringEngine::Matches {
    static constexpr unsigned title = 0;
    static constexpr unsigned summary = 1;
    static constexpr unsigned whole = 2;

    std::vector<uint8_t> groups;

    bool found(unsigned piece, TermGroup group) const { return (groups[group] >> piece & 1u) != 0; }
};

ScoringEngine::ScoringEngine(Rules rules, EntityDB entities)
    : m_rules(std::move(rules))
    , m_entities(std::move(entities)) {
    for (const auto& type : m_rules.eventTypes) {
        TypeTerms terms;
        terms.any = compile(type.any.value_or(std::vector<std::string>{}));
        if (type.all) {
            for (const auto& inner : *type.all) {
                terms.all.push_back(compile(inner));
            }
        }
        m_typeTerms.push_back(std::move(terms));
    }
    m_millionsTerms = compile(m_rules.scale.millionsPhrases);
    for (const auto& type : m_rules.scale.sensitiveData.types) {
        m_sensitiveTerms.push_back(compile(type.terms));
    }
    for (const auto& reach : m_rules.productReach) {
        m_reachTerms.push_back(compile(reach.terms));
    }
    m_unauthRCETerms = compile(m_rules.exploit.unauthRCETerms);
    m_noInteractionTerms = compile(m_rules.exploit.noInteractionTerms);
    m_pocTerms = compile(m_rules.exploit.pocTerms);
    m_customerDataTerms = compile(customerDataTerms);
    m_hedgeTerms = compile(m_rules.confirmation.hedgeTerms);
    m_researchTerms = compile(m_rules.noise.researchCapTerms);
    for (const auto& [code, words] : placeWords) {
        for (const auto& word : words) {
            m_placeWords.emplace_back(compile({word}), code);
        }
    }
    m_terms.build();

    for (const auto& entity : m_entities.entities()) {
        const std::string name = TextMatch::lower(entity.name);
        if (std::any_of(
                advisoryAgencies.begin(), advisoryAgencies.end(),
                [&](std::string_view agency) { return name.find(agency) != std::string::npos; })) {
            m_agencyNames.insert(entity.name);
        }
    }
}

ScoringEngine::TermGroup ScoringEngine::compile(const std::vector<std::string>& terms) {
    const TermGroup group = m_groupCount++;
    for (const auto& term : terms) {
        const TermIndex::TermId id = m_terms.add(term);
        if (id >= m_groupsOfTerm.size()) {
            m_groupsOfTerm.resize(id + 1);
        }
        m_groupsOfTerm[id].push_back(group);
    }
    return group;
}

bool ScoringEngine::typeMatches(const Matches& matches, unsigned piece,
                                const TypeTerms& type) const {
    if (matches.found(piece, type.any)) {
        return true;
    }
    return !type.all.empty() && std::all_of(type.all.begin(), type.all.end(), [&](TermGroup inner) {
        return matches.found(piece, inner);
    });
}

bool ScoringEngine::isAdvisoryAgency(const Entity& entity) const {
    return m_agencyNames.count(entity.name) > 0;
}

ItemAnalysis ScoringEngine::analyze(const RawItem& item) const {
    ItemAnalysis a;
    const std::string titleLower = TextMatch::lower(item.title);
    const std::string summaryLower = TextMatch::lower(item.summary);
    const std::string text = titleLower + " " + summaryLower;
    const std::array<TermIndex::Span, 3> spans = {
        TermIndex::Span{0, titleLower.size()}, TermIndex::Span{titleLower.size() + 1, text.size()},
        TermIndex::Span{0, text.size()}};
    const std::array<std::string_view, 3> pieces = {
        titleLower, std::string_view(text).substr(titleLower.size() + 1), text};
    Matches m{std::vector<uint8_t>(m_groupCount, 0)};
    for (const auto& occurrence : m_terms.scan(text, spans)) {
        // The scan proves which terms are absent; the term test decides on word boundaries.
        uint8_t verified = 0;
        for (unsigned piece = 0; piece < pieces.size(); ++piece) {
            if ((occurrence.spans >> piece & 1u) != 0 &&
                TextMatch::contains(pieces[piece], m_terms.term(occurrence.term))) {
                verified |= static_cast<uint8_t>(1u << piece);
            }
        }
        if (verified != 0) {
            for (const TermGroup group : m_groupsOfTerm[occurrence.term]) {
                m.groups[group] |= verified;
            }
        }
    }
    constexpr unsigned title = Matches::title;
    constexpr unsigned summary = Matches::summary;
    constexpr unsigned whole = Matches::whole;

    for (size_t i = 0; i < m_rules.eventTypes.size(); ++i) {
        const std::string& id = m_rules.eventTypes[i].id;
        if (typeMatches(m, title, m_typeTerms[i])) {
            a.titleTypes.insert(id);
        } else if (typeMatches(m, summary, m_typeTerms[i])) {
            a.summaryTypes.insert(id);
        }
    }
    for (const auto& id : a.titleTypes) {
        a.summaryTypes.erase(id);
    }

    if (item.flag("kev")) {
        a.kev = true;
        a.titleTypes.insert("zero_day_exploited");
    }
    if (const std::string* value = item.metaValue("cvss")) {
        if (const auto cvss = Decimal::parse(*value)) {
            a.cvss = *cvss;
            if (*cvss >= 9) {
                a.titleTypes.insert("critical_vuln");
            } else if (*cvss >= 7) {
                a.titleTypes.insert("high_vuln");
            }
        }
    }
    if (const std::string* value = item.metaValue("epss")) {
        // A probability: anything outside 0...1 is not one.
        if (const auto epss = Decimal::parse(*value); epss && *epss >= 0 && *epss <= 1) {
            a.epss = *epss;
        }
    }
    if (item.flag("claimed")) {
        a.titleTypes.insert("claim");
    }
    bool recordsFromMeta = false;
    if (const std::string* value = item.metaValue("records")) {
        if (const auto records = Decimal::parse(*value); records && *records > 0) {
            a.records = *records;
            a.titleTypes.insert("data_breach");
            recordsFromMeta = true;
        }
    }
    if (const std::string* cve = item.metaValue("cve")) {
        a.cves.insert(upper(*cve));
    }

    for (const auto& cve : TextMatch::cveIDs(item.title + " " + item.summary)) {
        a.cves.insert(upper(cve));
    }

    const std::string* victim = item.metaValue("victim");
    for (auto& entity : m_entities.match(item.title + " " + (victim ? *victim : std::string()))) {
        if (!isAdvisoryAgency(entity)) {
            a.titleEntities.push_back(std::move(entity));
        }
    }
    for (auto& entity : m_entities.match(item.summary)) {
        if (!isAdvisoryAgency(entity) && std::find(a.titleEntities.begin(), a.titleEntities.end(),
                                                   entity) == a.titleEntities.end()) {
            a.summaryEntities.push_back(std::move(entity));
        }
    }

    const std::string sentences = item.title + ". " + item.summary;
    if (!recordsFromMeta) {
        if (const auto records = TextMatch::recordsMentioned(sentences)) {
            a.records = *records;
        }
    }
    a.millions = m.found(whole, m_millionsTerms);
    a.devices = TextMatch::exposedDevices(sentences).value_or(0);

    const auto& sensitiveTypes = m_rules.scale.sensitiveData.types;
    for (size_t i = 0; i < sensitiveTypes.size(); ++i) {
        if (m.found(whole, m_sensitiveTerms[i])) {
            a.sensitive.insert(sensitiveTypes[i].id);
        }
    }
    for (size_t i = 0; i < m_rules.productReach.size(); ++i) {
        if (m.found(whole, m_reachTerms[i])) {
            a.productIDs.insert(m_rules.productReach[i].id);
        }
    }
    a.unauthRCE = m.found(whole, m_unauthRCETerms);
    a.noInteraction = m.found(whole, m_noInteractionTerms);
    a.poc = m.found(whole, m_pocTerms);
    a.customerData = m.found(whole, m_customerDataTerms);

    a.hedged = m.found(title, m_hedgeTerms);
    a.research = m.found(title, m_researchTerms);

    if (const std::string* country = item.metaValue("country")) {
        if (const std::string code = upper(*country); Region::isKnown(code)) {
            a.country = code;
        }
    }
    if (!a.country) {
        const Entity* best = nullptr;
        for (const auto& entity : a.titleEntities) {
            if (entity.country != "XX" &&
                (best == nullptr ||
                 m_rules.sectorWeight(entity.category) > m_rules.sectorWeight(best->category))) {
                best = &entity;
            }
        }
        if (best != nullptr) {
            a.country = best->country;
        }
    }
    for (const unsigned piece : {title, summary}) {
        if (a.country) {
            break;
        }
        for (const auto& [word, code] : m_placeWords) {
            if (m.found(piece, word)) {
                a.country = code;
                break;
            }
        }
    }
    return a;
}

ItemAnalysis ScoringEngine::merge(const std::vector<ItemAnalysis>& analyses) const {
    ItemAnalysis m;
    m.hedged = true;
    m.research = true;
    const auto appendNew = [](std::vector<Entity>& into, const std::vector<Entity>& from) {
        for (const auto& entity : from) {
            if (std::find(into.begin(), into.end(), entity) == into.end()) {
                into.push_back(entity);
            }
        }
    };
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
        m.customerData = m.customerData || a.customerData;
        m.hedged = m.hedged && a.hedged;
        m.research = m.research && a.research;
        m.cves.insert(a.cves.begin(), a.cves.end());
    }
    for (const auto& id : m.titleTypes) {
        m.summaryTypes.erase(id);
    }
    return m;
}

double ScoringEngine::sectorPoints(const Entity& entity, const std::string& primaryType,
                                   bool reachApplies) const {
    if (entity.category == "tech_vendor") {
        if (reachApplies) {
            return 0;
        }
        if (vulnFamily.count(primaryType) > 0) {
            return 20;
        }
    }
    return m_rules.sectorWeight(entity.category);
}

ScoredCluster ScoringEngine::score(const std::vector<RawItem>& items, const ItemAnalysis& analysis,
                                   const Settings& settings) const {
    ScoredCluster result;
    result.country = analysis.country;

    struct Cand {
        const Rules::EventType* t;
        bool inTitle;
        double eff;
    };
    std::vector<Cand> cands;
    for (const auto& type : m_rules.eventTypes) {
        if (analysis.titleTypes.count(type.id) > 0) {
            cands.push_back({&type, true, type.base});
        } else if (analysis.summaryTypes.count(type.id) > 0) {
            cands.push_back({&type, false, type.base * 0.6});
        }
    }
    if (cands.empty()) {
        return result;
    }

    ScoreBreakdown& b = result.breakdown;
    const auto addLine = [&b](std::string label, double points) {
        if (points != 0) {
            b.lines.push_back({std::move(label), points});
            b.subtotal += points;
        }
    };

    const Cand* primary = &cands.front();
    for (const auto& cand : cands) {
        if (cand.eff > primary->eff) {
            primary = &cand;
        }
    }
    const std::string& primaryID = primary->t->id;
    addLine("Event: " + primary->t->label + (primary->inTitle ? "" : " (in body)"), primary->eff);

    std::vector<std::string> others;
    for (const auto& cand : cands) {
        if (cand.inTitle && cand.t->id != primaryID && cand.t->base >= 35 &&
            vulnFamily.count(cand.t->id) == 0) {
            others.push_back(cand.t->label);
        }
    }
    if (!others.empty()) {
        const std::vector<std::string> shown(others.begin(),
                                             others.begin() + std::min<size_t>(others.size(), 2));
        addLine("Also: " + joined(shown, ", "), std::min(5.0 * double(others.size()), 10.0));
    }

    const bool reachApplies = reachTypes.count(primaryID) > 0 && !analysis.productIDs.empty();

    const auto strongest = [&](const std::vector<Entity>& entities) {
        const Entity* best = &entities.front();
        double bestPoints = sectorPoints(*best, primaryID, reachApplies);
        for (const auto& entity : entities) {
            const double points = sectorPoints(entity, primaryID, reachApplies);
            if (points > bestPoints) {
                best = &entity;
                bestPoints = points;
            }
        }
        return std::pair{best, bestPoints};
    };
    std::optional<std::string> victim;
    if (!analysis.titleEntities.empty()) {
        if (const auto [entity, points] = strongest(analysis.titleEntities); points > 0) {
            victim = entityLabel(*entity);
            addLine("Victim: " + *victim, points);
        }
    } else if (!analysis.summaryEntities.empty()) {
        if (const auto [entity, points] = strongest(analysis.summaryEntities); points > 0) {
            victim = entityLabel(*entity);
            addLine("Mentioned: " + *victim, points / 2);
        }
    }

    const Rules::Scale& scale = m_rules.scale;
    const auto recordsTier =
        analysis.records > 0 ? tierFor(scale.records, analysis.records) : std::nullopt;
    if (recordsTier) {
        addLine("Scale: " + shortNumber(analysis.records) + " records", recordsTier->points);
    } else if (analysis.millions) {
        addLine("Scale: millions affected", scale.millionsPoints);
    }

    if (!analysis.sensitive.empty()) {
        const std::vector<std::string> ids(analysis.sensitive.begin(), analysis.sensitive.end());
        addLine(
            "Sensitive data: " + joined(ids, ", "),
            std::min(scale.sensitiveData.pointsEach * double(ids.size()), scale.sensitiveData.cap));
    }

    if (analysis.devices > 0) {
        if (const auto tier = tierFor(scale.exposedDevices, analysis.devices)) {
            addLine("Exposure: " + shortNumber(analysis.devices) + " devices", tier->points);
        }
    }

    std::optional<std::string> reachLabel;
    if (reachApplies) {
        const Rules::Reach* best = nullptr;
        for (const auto& reach : m_rules.productReach) {
            if (analysis.productIDs.count(reach.id) > 0 &&
                (best == nullptr || reach.points > best->points)) {
                best = &reach;
            }
        }
        if (best != nullptr) {
            reachLabel = best->label;
            addLine("Reach: " + best->label, best->points);
        }
    }

    const Rules::Exploit& exploit = m_rules.exploit;
    if (analysis.kev && primaryID != "zero_day_exploited") {
        addLine("CISA KEV listed", exploit.kev);
    }
    if (analysis.unauthRCE) {
        addLine("Unauthenticated RCE", exploit.unauthRCE);
    }
    if (analysis.noInteraction) {
        addLine("No user interaction", exploit.noInteraction);
    }
    if (analysis.poc) {
        addLine("Public proof-of-concept", exploit.publicPoC);
    }
    if (analysis.epss >= exploit.epssThreshold) {
        // The epsilon keeps 0.57 * 100 = 56.99999... reading as 57.
        const auto percent = static_cast<long long>(std::floor(analysis.epss * 100 + 1e-9));
        addLine("EPSS " + std::to_string(percent) + "%", exploit.epss);
    }

    // Confirmation.
    Confirmation confirmation = Confirmation::unconfirmed;
    if (std::any_of(items.begin(), items.end(), isOfficial)) {
        confirmation = Confirmation::confirmed;
    } else {
        std::set<std::string> reputable;
        for (const auto& item : items) {
            if (item.tier == SourceTier::press) {
                reputable.insert(item.sourceName);
            }
        }
        if (reputable.size() >= 2) {
            confirmation = Confirmation::confirmed;
        } else if (reputable.size() == 1) {
            confirmation = analysis.hedged ? Confirmation::claimed : Confirmation::reported;
        } else if (std::any_of(items.begin(), items.end(),
                               [](const RawItem& item) { return item.flag("claimed"); })) {
            confirmation = Confirmation::claimed;
        }
    }
    result.confirmation = confirmation;
    const auto& multipliers = m_rules.confirmation;
    switch (confirmation) {
    case Confirmation::confirmed:
        b.confirmationMultiplier = multipliers.officialOrCorroborated;
        break;
    case Confirmation::reported:
        b.confirmationMultiplier = multipliers.singleReputable;
        break;
    case Confirmation::claimed:
        b.confirmationMultiplier = multipliers.claimed;
        break;
    case Confirmation::unconfirmed:
        b.confirmationMultiplier = multipliers.social;
        break;
    }

    const Region::GeoWeight geo =
        Region::multiplier(analysis.country, settings.homeCountry, settings.alsoWatch);
    b.geoMultiplier = geo.multiplier;
    const bool home =
        analysis.country && (*analysis.country == settings.homeCountry ||
                             std::find(settings.alsoWatch.begin(), settings.alsoWatch.end(),
                                       *analysis.country) != settings.alsoWatch.end());

    b.total = std::min(b.subtotal * b.confirmationMultiplier * b.geoMultiplier, 100.0);

    const auto cap = [&](Severity severity, const char* label) {
        double limit = 0;
        switch (severity) {
        case Severity::low:
            limit = m_rules.thresholds.medium - 0.1;
            break;
        case Severity::medium:
            limit = m_rules.thresholds.high - 0.1;
            break;
        case Severity::high:
            limit = m_rules.thresholds.critical - 0.1;
            break;
        case Severity::critical:
            return;
        }
        if (b.total > limit) {
            b.total = limit;
            b.caps.emplace_back(label);
        }
    };

    const auto tokenHolds = [&](const std::string& token) {
        const bool ransomware = analysis.titleTypes.count("ransomware") > 0;
        if (token == "home_country") {
            return home;
        }
        if (token == "customer_data") {
            return analysis.customerData;
        }
        if (token == "outage") {
            return analysis.titleTypes.count("cyber_outage") > 0;
        }
        if (token == "ransomware") {
            return ransomware;
        }
        if (token == "kev+unauthRCE") {
            return analysis.kev && analysis.unauthRCE;
        }
        if (token == "ransomware+home_country") {
            return ransomware && home;
        }
        constexpr std::string_view recordsPrefix = "records>=";
        if (token.starts_with(recordsPrefix)) {
            const auto minimum =
                Decimal::parse(std::string_view(token).substr(recordsPrefix.size()));
            return minimum && analysis.records >= *minimum;
        }
        return false;
    };

    if (confirmation == Confirmation::unconfirmed) {
        cap(Severity::medium, "Unconfirmed social report (max Medium)");
    } else {
        std::set<std::string, std::less<>> titleCategories;
        for (const auto& entity : analysis.titleEntities) {
            titleCategories.insert(entity.category);
        }
        for (const auto& floor : m_rules.floors) {
            if ((floor.sector && !sharesAny(*floor.sector, titleCategories)) ||
                (floor.productAny && !sharesAny(*floor.productAny, analysis.productIDs)) ||
                (floor.typesAny && !sharesAny(*floor.typesAny, analysis.titleTypes)) ||
                (floor.requireHome.value_or(false) && !home)) {
                continue;
            }
            bool critical = false;
            double level = m_rules.thresholds.high;
            if (floor.criticalIf &&
                std::any_of(floor.criticalIf->begin(), floor.criticalIf->end(), tokenHolds)) {
                critical = true;
                level = m_rules.thresholds.critical;
            } else if (floor.floor == "low") {
                level = 0;
            } else if (floor.floor == "medium") {
                level = m_rules.thresholds.medium;
            } else if (floor.floor == "critical") {
                critical = true;
                level = m_rules.thresholds.critical;
            }
            if (b.total < level) {
                b.total = level;
                b.floors.push_back(floor.label + (critical ? " → Critical" : ""));
            }
        }
        if (confirmation == Confirmation::claimed) {
            cap(Severity::high, "Claim only (max High)");
        }
    }

    if (analysis.research && std::none_of(items.begin(), items.end(), isOfficial)) {
        cap(Severity::low, "Research / report (max Low)");
    }

    if (!analysis.kev && std::all_of(items.begin(), items.end(), [](const RawItem& item) {
            const std::string source = TextMatch::lower(item.sourceID + " " + item.sourceName);
            return source.find("psirt") != std::string::npos ||
                   source.find("msrc") != std::string::npos;
        })) {
        cap(Severity::medium, "Vendor advisory only (max Medium)");
    }

    b.severity = m_rules.severity(b.total);

    std::vector<std::string> why = {primary->t->label};
    if (victim) {
        why.push_back(*victim);
    }
    if (analysis.records > 0) {
        why.push_back("~" + shortNumber(analysis.records) + " records");
    } else if (analysis.millions) {
        why.emplace_back("millions affected");
    }
    if (reachLabel) {
        why.push_back(*reachLabel);
    }
    if (analysis.kev) {
        why.emplace_back("CISA KEV");
    }
    if (geo.label) {
        why.push_back(*geo.label);
    }
    for (const auto& floor : b.floors) {
        why.push_back("floor: " + floor);
    }
    why.insert(why.end(), b.caps.begin(), b.caps.end());
    b.whyLine = joined(why, " · ");

    result.relevant = b.total >= 20 || !b.floors.empty();
    return result;
}

std::string ScoringEngine::shortNumber(double value) {
    if (value >= 1'000'000'000) {
        return formatted("%.1fB", value / 1'000'000'000);
    }
    if (value >= 1'000'000) {
        return formatted("%.1fM", value / 1'000'000);
    }
    if (value >= 1'000) {
        return formatted("%.0fk", value / 1'000);
    }
    return formatted("%.0f", value);
}

} // namespace korvane
