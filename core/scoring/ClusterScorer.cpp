#include "scoring/ClusterScorer.hpp"

#include "model/Region.hpp"
#include "scoring/Watchlist.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

namespace korvane {

namespace {

// Fixed numbers of the scorer; everything else comes from the rule set.
constexpr double summaryTypeShare = 0.6;      // a type found only in the summary
constexpr double otherTypeMinBase = 35;       // another title type counts from this base
constexpr double pointsPerOtherType = 5;      // ... and adds this much
constexpr double mostForOtherTypes = 10;      // ... up to this
constexpr size_t otherTypesShown = 2;         // labels named in the "Also: " line
constexpr double ownProductVendorPoints = 20; // a tech vendor hit in its own product
constexpr double mostPoints = 100;
constexpr double capMargin = 0.1; // a capped total stays this far below the next severity
constexpr double relevantFrom = 20;

bool isOfficial(const RawItem& item) {
    return item.tier == SourceTier::official || item.facts.official;
}

// An official source, or two outlets, confirm; one outlet reports (or only claims, when the
// titles hedge); a criminal's claim claims.
Confirmation confirmationOf(const ItemRefs& items, bool hedged) {
    if (std::any_of(items.begin(), items.end(), isOfficial)) {
        return Confirmation::confirmed;
    }
    std::set<std::string> reputable;
    for (const RawItem& item : items) {
        if (item.tier == SourceTier::press) {
            reputable.insert(item.sourceName);
        }
    }
    if (reputable.size() >= 2) {
        return Confirmation::confirmed;
    }
    if (reputable.size() == 1) {
        return hedged ? Confirmation::claimed : Confirmation::reported;
    }
    const bool claimed = std::any_of(items.begin(), items.end(),
                                     [](const RawItem& item) { return item.facts.claimed; });
    return claimed ? Confirmation::claimed : Confirmation::unconfirmed;
}

double multiplierOf(Confirmation confirmation, const Rules::ConfirmationRules& rules) {
    switch (confirmation) {
    case Confirmation::confirmed:
        return rules.officialOrCorroborated;
    case Confirmation::reported:
        return rules.singleReputable;
    case Confirmation::claimed:
        return rules.claimed;
    case Confirmation::unconfirmed:
        return rules.social;
    }
    return rules.social;
}

bool has(const std::set<std::string>& ids, std::string_view id) {
    return ids.count(std::string(id)) > 0;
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

struct ClusterScorer::Candidate {
    const Rules::EventType* type = nullptr;
    bool inTitle = false;
    double points = 0;
};

// One cluster's score as the steps fill it in, with the parts of its why-line in their order.
struct ClusterScorer::Sheet {
    const ItemAnalysis& analysis;
    Candidate primary{};
    bool reachApplies = false;
    Confirmation confirmation = Confirmation::unconfirmed;
    bool home = false;
    bool watched = false;
    ScoreBreakdown breakdown{};
    std::vector<std::string> why{};

    // A line counts only with points.
    void add(std::string label, double points) {
        if (points != 0) {
            breakdown.lines.push_back({std::move(label), points});
            breakdown.subtotal += points;
        }
    }
};

ClusterScorer::ClusterScorer(const Rules& rules)
    : m_rules(rules) {}

ScoredCluster ClusterScorer::score(const ItemRefs& items, const ItemAnalysis& analysis,
                                   const Settings& settings) const {
    ScoredCluster result;
    result.country = analysis.country;
    const std::vector<Candidate> candidates = candidatesOf(analysis);
    if (candidates.empty()) {
        return result;
    }
    Sheet sheet{analysis};
    addTypeLines(sheet, candidates);
    addVictimLine(sheet);
    addScaleLines(sheet);
    addReachLine(sheet);
    addExploitLines(sheet);
    addWatchLines(sheet, items, settings);
    multiply(sheet, items, settings);
    applyFloors(sheet);
    applyBreachScale(sheet);
    applyCaps(sheet, items);
    applySSVCFloor(sheet);

    ScoreBreakdown& b = sheet.breakdown;
    b.severity = m_rules.severity(b.total);
    for (const auto& floor : b.floors) {
        sheet.why.push_back("floor: " + floor);
    }
    sheet.why.insert(sheet.why.end(), b.caps.begin(), b.caps.end());
    b.whyLine = joined(sheet.why, " · ");
    // A type named in a title is news even when it scores little (an arrest, a patch).
    // So is anything the user watches.
    result.relevant =
        b.total >= relevantFrom || !b.floors.empty() || sheet.primary.inTitle || sheet.watched;
    result.confirmation = sheet.confirmation;
    result.breakdown = std::move(b);
    return result;
}

// The rule set's types found in the cluster, in rule order; a summary type earns less.
std::vector<ClusterScorer::Candidate>
ClusterScorer::candidatesOf(const ItemAnalysis& analysis) const {
    std::vector<Candidate> candidates;
    for (const auto& type : m_rules.eventTypes) {
        if (analysis.titleTypes.count(type.id) > 0) {
            candidates.push_back({&type, true, type.base});
        } else if (analysis.summaryTypes.count(type.id) > 0) {
            candidates.push_back({&type, false, type.base * summaryTypeShare});
        }
    }
    return candidates;
}

// The strongest type (the earlier on a tie), which decides whether product reach counts, then
// the other serious title types.
void ClusterScorer::addTypeLines(Sheet& sheet, const std::vector<Candidate>& candidates) const {
    const Candidate* primary = &candidates.front();
    for (const auto& candidate : candidates) {
        if (candidate.points > primary->points) {
            primary = &candidate;
        }
    }
    sheet.primary = *primary;
    sheet.reachApplies =
        EventTypeID::hasReach(primary->type->id) && !sheet.analysis.productIDs.empty();
    const Rules::EventType& type = *primary->type;
    sheet.add("Event: " + type.label + (primary->inTitle ? "" : " (in body)"), primary->points);
    sheet.why.push_back(type.label);

    std::vector<std::string> others;
    for (const auto& candidate : candidates) {
        const Rules::EventType& other = *candidate.type;
        if (candidate.inTitle && other.id != type.id && other.base >= otherTypeMinBase &&
            !EventTypeID::inVulnerabilityFamily(other.id)) {
            others.push_back(other.label);
        }
    }
    if (!others.empty()) {
        const std::vector<std::string> shown(
            others.begin(), others.begin() + std::min(others.size(), otherTypesShown));
        sheet.add("Also: " + joined(shown, ", "),
                  std::min(pointsPerOtherType * double(others.size()), mostForOtherTypes));
    }
}

// A tech vendor is no victim of a flaw in a widely deployed product; of a flaw in its own, it is.
double ClusterScorer::sectorPoints(const Entity& entity, const Sheet& sheet) const {
    if (entity.category == EntityCategory::techVendor) {
        if (sheet.reachApplies) {
            return 0;
        }
        if (EventTypeID::inVulnerabilityFamily(sheet.primary.type->id)) {
            return ownProductVendorPoints;
        }
    }
    return m_rules.sectorWeight(entity.category);
}

// The weightiest title entity; only without one, half the weightiest summary entity.
void ClusterScorer::addVictimLine(Sheet& sheet) const {
    const bool inTitle = !sheet.analysis.titleEntities.empty();
    const auto& entities = inTitle ? sheet.analysis.titleEntities : sheet.analysis.summaryEntities;
    if (entities.empty()) {
        return;
    }
    const Entity* best = &entities.front();
    double bestPoints = sectorPoints(*best, sheet);
    for (const auto& entity : entities) {
        if (const double points = sectorPoints(entity, sheet); points > bestPoints) {
            best = &entity;
            bestPoints = points;
        }
    }
    if (bestPoints <= 0) {
        return;
    }
    const std::string victim =
        best->name + " (" + m_rules.vocabulary.categoryLabel(best->category) + ")";
    sheet.add((inTitle ? "Victim: " : "Mentioned: ") + victim,
              inTitle ? bestPoints : bestPoints / 2);
    sheet.why.push_back(victim);
}

// Records (or "millions" wording), sensitive data and exposed devices.
void ClusterScorer::addScaleLines(Sheet& sheet) const {
    const ItemAnalysis& a = sheet.analysis;
    const Rules::Scale& scale = m_rules.scale;
    const auto recordsTier = a.records > 0 ? tierFor(scale.records, a.records) : std::nullopt;
    if (recordsTier) {
        sheet.add("Scale: " + shortNumber(a.records) + " records", recordsTier->points);
    } else if (a.millions) {
        sheet.add("Scale: millions affected", scale.millionsPoints);
    }
    if (a.records > 0) {
        sheet.why.push_back("~" + shortNumber(a.records) + " records");
    } else if (a.millions) {
        sheet.why.emplace_back("millions affected");
    }

    if (!a.sensitive.empty()) {
        const std::vector<std::string> ids(a.sensitive.begin(), a.sensitive.end());
        sheet.add(
            "Sensitive data: " + joined(ids, ", "),
            std::min(scale.sensitiveData.pointsEach * double(ids.size()), scale.sensitiveData.cap));
    }
    if (a.devices > 0) {
        if (const auto tier = tierFor(scale.exposedDevices, a.devices)) {
            sheet.add("Exposure: " + shortNumber(a.devices) + " devices", tier->points);
        }
    }
}

// The strongest widely deployed product named (the earlier on a tie); named even at 0 points.
void ClusterScorer::addReachLine(Sheet& sheet) const {
    if (!sheet.reachApplies) {
        return;
    }
    const Rules::Reach* best = nullptr;
    for (const auto& reach : m_rules.productReach) {
        if (sheet.analysis.productIDs.count(reach.id) > 0 &&
            (best == nullptr || reach.points > best->points)) {
            best = &reach;
        }
    }
    if (best != nullptr) {
        sheet.add("Reach: " + best->label, best->points);
        sheet.why.push_back(best->label);
    }
}

void ClusterScorer::addExploitLines(Sheet& sheet) const {
    const ItemAnalysis& a = sheet.analysis;
    const Rules::Exploit& exploit = m_rules.exploit;
    if (a.kev && sheet.primary.type->id != EventTypeID::zeroDayExploited) {
        sheet.add("CISA KEV listed", exploit.kev);
    }
    if (a.unauthRCE) {
        sheet.add("Unauthenticated RCE", exploit.unauthRCE);
    }
    if (a.noInteraction) {
        sheet.add("No user interaction", exploit.noInteraction);
    }
    if (a.poc) {
        sheet.add("Public proof-of-concept", exploit.publicPoC);
    }
    if (a.ransomwareCampaign) {
        sheet.add("Used in ransomware campaigns", m_rules.ransomwareCampaignPoints);
    }
    if (a.epss >= exploit.epssThreshold) {
        // The epsilon keeps 0.57 * 100 = 56.99999... reading as 57.
        const auto percent = static_cast<long long>(std::floor(a.epss * 100 + 1e-9));
        sheet.add("EPSS " + std::to_string(percent) + "%", exploit.epss);
    }
    if (a.kev) {
        sheet.why.emplace_back("CISA KEV");
    }
}

// One line per watch term named, even at 0 points: the line is what marks the incident watched.
void ClusterScorer::addWatchLines(Sheet& sheet, const ItemRefs& items,
                                  const Settings& settings) const {
    for (const auto& term : Watchlist::matchingTerms(items, settings.watchTerms)) {
        sheet.breakdown.lines.push_back(
            {std::string(Watchlist::linePrefix) + term, m_rules.watchlistPoints});
        sheet.breakdown.subtotal += m_rules.watchlistPoints;
        sheet.watched = true;
    }
}

// Confirmation and geography multiply the subtotal into the total.
void ClusterScorer::multiply(Sheet& sheet, const ItemRefs& items, const Settings& settings) const {
    const std::optional<std::string>& country = sheet.analysis.country;
    ScoreBreakdown& b = sheet.breakdown;
    sheet.confirmation = confirmationOf(items, sheet.analysis.hedged);
    b.confirmationMultiplier = multiplierOf(sheet.confirmation, m_rules.confirmation);
    const Region::GeoWeight geo =
        Region::multiplier(country, settings.homeCountry, settings.alsoWatch);
    b.geoMultiplier = geo.multiplier;
    if (geo.label) {
        sheet.why.push_back(*geo.label);
    }
    sheet.home = country && (*country == settings.homeCountry ||
                             std::find(settings.alsoWatch.begin(), settings.alsoWatch.end(),
                                       *country) != settings.alsoWatch.end());
    b.total = std::min(b.subtotal * b.confirmationMultiplier * b.geoMultiplier, mostPoints);
}

namespace {

bool holds(const Rules::Condition& condition, const ItemAnalysis& a, bool home) {
    using Kind = Rules::Condition::Kind;
    switch (condition.kind) {
    case Kind::never:
        return false;
    case Kind::homeCountry:
        return home;
    case Kind::customerData:
        return a.customerData;
    case Kind::outage:
        return has(a.titleTypes, EventTypeID::cyberOutage);
    case Kind::ransomware:
        return has(a.titleTypes, EventTypeID::ransomware);
    case Kind::kevAndUnauthRCE:
        return a.kev && a.unauthRCE;
    case Kind::kevUnconditional:
        return a.kevUnconditional;
    case Kind::ransomwareAtHome:
        return has(a.titleTypes, EventTypeID::ransomware) && home;
    case Kind::recordsAtLeast:
        return a.records >= condition.minRecords;
    }
    return false;
}

} // namespace

// A social report alone skips the floors and stays below High. Otherwise each floor whose
// conditions hold raises the running total to its level, in rule order, and a claim stays below
// Critical.
void ClusterScorer::applyFloors(Sheet& sheet) const {
    if (sheet.confirmation == Confirmation::unconfirmed) {
        cap(sheet, Severity::medium, "Unconfirmed social report (max Medium)");
        return;
    }
    const ItemAnalysis& a = sheet.analysis;
    std::set<std::string, std::less<>> titleCategories;
    for (const auto& entity : a.titleEntities) {
        titleCategories.insert(entity.category);
    }
    for (const auto& floor : m_rules.floors) {
        if ((floor.sector && !sharesAny(*floor.sector, titleCategories)) ||
            (floor.productAny && !sharesAny(*floor.productAny, a.productIDs)) ||
            (floor.typesAny && !sharesAny(*floor.typesAny, a.titleTypes)) ||
            (floor.requireHome.value_or(false) && !sheet.home) ||
            (floor.requireKev.value_or(false) && !a.kev)) {
            continue;
        }
        const bool criticalIf =
            floor.criticalIf && std::any_of(floor.criticalIf->begin(), floor.criticalIf->end(),
                                            [&](const Rules::Condition& condition) {
                                                return holds(condition, a, sheet.home);
                                            });
        const Severity level = criticalIf ? Severity::critical : floor.floor;
        if (sheet.breakdown.total < m_rules.minScore(level)) {
            sheet.breakdown.total = m_rules.minScore(level);
            sheet.breakdown.floors.push_back(floor.label +
                                             (level == Severity::critical ? " → Critical" : ""));
        }
    }
    if (sheet.confirmation == Confirmation::claimed) {
        cap(sheet, Severity::high, "Claim only (max High)");
    }
}

bool ClusterScorer::isBreach(const Sheet& sheet) {
    const std::string& id = sheet.primary.type->id;
    return id == EventTypeID::dataBreach || id == EventTypeID::dataExposure;
}

// An official source or two outlets, or a title in which the victim or an authority confirms.
bool ClusterScorer::isConfirmed(const Sheet& sheet) {
    return sheet.confirmation == Confirmation::confirmed || sheet.analysis.confirmedInTitle;
}

// A breach of known size, or of a sensitive kind, gets the level of its row of the breach table:
// raised to it when reported or confirmed, and never above it.
void ClusterScorer::applyBreachScale(Sheet& sheet) const {
    const Rules::BreachScale& scale = m_rules.breachScale;
    const ItemAnalysis& a = sheet.analysis;
    const bool sensitive = sharesAny(scale.sensitiveTypes, a.sensitive);
    if (scale.rows.empty() || !isBreach(sheet) || (a.records <= 0 && !sensitive)) {
        return;
    }
    const auto levelOf = [&](const Rules::BreachRow& row) {
        if (!sheet.home) {
            return row.elsewhere;
        }
        return isConfirmed(sheet) ? row.homeConfirmed : row.home;
    };
    std::optional<Severity> level;
    if (a.records > 0) {
        const Rules::BreachRow* found = nullptr;
        for (const auto& row : scale.rows) {
            if (a.records >= row.min && (found == nullptr || row.min > found->min)) {
                found = &row;
            }
        }
        if (found != nullptr) {
            level = levelOf(*found);
        }
    }
    if (sensitive) {
        level = std::max(level.value_or(Severity::low), levelOf(scale.sensitive));
    }
    if (!level) {
        return;
    }
    ScoreBreakdown& b = sheet.breakdown;
    const bool vouched = sheet.confirmation == Confirmation::confirmed ||
                         sheet.confirmation == Confirmation::reported;
    if (vouched && b.total < m_rules.minScore(*level)) {
        b.total = m_rules.minScore(*level);
        b.floors.push_back("Breach of this size" + std::string(sensitive ? " or kind" : "") +
                           " → " + std::string(SeverityInfo::label(*level)));
    }
    cap(sheet, *level,
        "Breach of this size (max " + std::string(SeverityInfo::label(*level)) + ")");
}

// Research without an official source stays low (a flaw it reports, medium); a single outlet's
// unconfirmed breach report stays below Critical; a vendor's own advisory stays below High unless
// the flaw is known-exploited.
void ClusterScorer::applyCaps(Sheet& sheet, const ItemRefs& items) const {
    if (sheet.analysis.research && std::none_of(items.begin(), items.end(), isOfficial)) {
        if (EventTypeID::inVulnerabilityFamily(sheet.primary.type->id)) {
            cap(sheet, Severity::medium, "Research / report on a flaw (max Medium)");
        } else {
            cap(sheet, Severity::low, "Research / report (max Low)");
        }
    }
    if (isBreach(sheet) && !isConfirmed(sheet)) {
        cap(sheet, Severity::high, "Single report of a breach (max High)");
    }
    if (!sheet.analysis.kev && std::all_of(items.begin(), items.end(), [](const RawItem& item) {
            return item.facts.source == SourceKind::vendorAdvisory;
        })) {
        cap(sheet, Severity::medium, "Vendor advisory only (max Medium)");
    }
}

// CISA's decision stands above the caps: an "Act" is acted on whatever else the reports say.
// A social report alone is still kept below High. The why line names a decision with a floor,
// as the floor when it raised the total.
void ClusterScorer::applySSVCFloor(Sheet& sheet) const {
    const auto decision = sheet.analysis.ssvc;
    const auto floor = decision ? m_rules.ssvc.floors.find(*decision) : m_rules.ssvc.floors.end();
    if (floor == m_rules.ssvc.floors.end() || sheet.confirmation == Confirmation::unconfirmed) {
        return;
    }
    std::string label = "CISA SSVC: " + std::string(SSVC::name(*decision));
    const double least = m_rules.minScore(floor->second);
    if (sheet.breakdown.total < least) {
        sheet.breakdown.total = least;
        sheet.breakdown.floors.push_back(std::move(label));
    } else {
        sheet.why.push_back(std::move(label));
    }
}

// Keeps the total just below the severity above the given one.
void ClusterScorer::cap(Sheet& sheet, Severity severity, const std::string& label) const {
    if (severity == Severity::critical) {
        return;
    }
    const auto above = static_cast<Severity>(static_cast<int>(severity) + 1);
    const double limit = m_rules.minScore(above) - capMargin;
    if (sheet.breakdown.total > limit) {
        sheet.breakdown.total = limit;
        sheet.breakdown.caps.push_back(label);
    }
}

std::string ClusterScorer::shortNumber(double value) {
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
