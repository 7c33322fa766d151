/*
 * Tests ScoringEngine in its three steps. analyze reads one raw item into an ItemAnalysis: event
 * types, entities, country, counts and flags. merge folds the analyses of a cluster into one.
 * score turns an analysis, the cluster's items and the settings into point lines, a confirmation
 * level, multipliers, floors, caps and a severity. Most score tests build an ItemAnalysis by hand
 * so each rule is seen on its own, against the small rule set and entity table defined here.
 */
#include "scoring/ScoringEngine.hpp"

#include "TestRules.hpp"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

// A small rule set from whose numbers every expected total below is worked out: Medium from 35,
// High from 60, Critical from 80.
Rules testRules() {
    Rules r;
    r.thresholds = {35, 60, 80};
    Rules::EventType espionage = test::eventType("espionage", "Espionage", 38, {});
    // Every inner list must hold, and each holds when any one of its terms appears. A title
    // therefore needs spies or spy and also state.
    espionage.all = std::vector<std::vector<std::string>>{{"spies", "spy"}, {"state"}};
    Rules::EventType emptyAll = test::eventType("empty_all", "Empty all", 10, {});
    // An empty outer list never matches, and an empty inner list can never be satisfied, so
    // neither of these two types ever shows up.
    emptyAll.all = std::vector<std::vector<std::string>>{};
    Rules::EventType emptyInner = test::eventType("empty_inner", "Empty inner", 10, {});
    emptyInner.all = std::vector<std::vector<std::string>>{{"state"}, {}};
    r.eventTypes = {
        test::eventType("ransomware", "Ransomware", 40, {"ransomware"}),
        test::eventType("data_breach", "Data breach", 40, {"data breach"}),
        test::eventType("cyber_outage", "Outage", 30, {"outage"}),
        test::eventType("ddos", "DDoS", 35, {"ddos"}),
        test::eventType("phishing", "Phishing", 34, {"phishing"}),
        test::eventType("zero_day_exploited", "Exploited vulnerability", 50, {"zero-day"}),
        test::eventType("critical_vuln", "Critical vulnerability", 45, {"critical flaw"}),
        test::eventType("high_vuln", "Serious vulnerability", 30, {}),
        test::eventType("claim", "Criminal claim", 20, {}),
        test::eventType("supply_chain", "Supply chain", 40, {"supply chain"}),
        espionage,
        emptyAll,
        emptyInner,
    };
    // Deliberately out of order: the scorer picks the largest tier reached.
    r.scale.records = {{1000, 5}, {1000000, 20}, {100000, 10}};
    // The millions phrase scores 12 only when the record count reaches no tier.
    r.scale.millionsPhrases = {"millions of"};
    r.scale.millionsPoints = 12;
    r.scale.exposedDevices = {{1000, 8}, {10000, 15}};
    // Points per kind of sensitive data, with a cap: three kinds score 10, not 3 × 4 = 12.
    r.scale.sensitiveData = {
        4,
        10,
        {{"passport", {"passport"}}, {"medical", {"medical records"}}, {"tfn", {"tax file"}}}};
    // Sector weights for the victim line. Retail's negative weight means a retail entity gives no
    // victim line at all.
    r.sector = {{"bank", 25}, {"government", 20}, {"tech_vendor", 5}, {"retail", -3}};
    r.productReach = {{"vpn", "VPN gateways", 10, {"vpn"}},
                      {"mail", "Mail servers", 12, {"exchange server"}},
                      {"edge", "Edge routers", 12, {"edge router"}}};
    r.exploit.kev = 20;
    r.exploit.unauthRCE = 15;
    r.exploit.noInteraction = 5;
    r.exploit.publicPoC = 8;
    r.exploit.epss = 10;
    // The EPSS points apply from a score of 0.5, inclusive.
    r.exploit.epssThreshold = 0.5;
    r.exploit.unauthRCETerms = {"unauthenticated remote code execution"};
    r.exploit.noInteractionTerms = {"zero-click"};
    r.exploit.pocTerms = {"proof of concept"};
    // Multipliers for confirmed, reported, claimed and unconfirmed reports, followed by the
    // hedging words that make a lone report count as claimed.
    r.confirmation = {1.0, 0.85, 0.7, 0.5, {"alleged", "claims"}};
    // The second list holds research wording. "report" in a title sets research in
    // textFlagsAndCounts.
    r.noise = {{"webinar"}, {"report"}, 72};
    return r;
}

// The category strings match the sector keys above. The country defaults to AU.
Entity entity(std::string name, std::string category, std::string country = "AU") {
    return Entity{std::move(name), std::move(category), std::move(country), false};
}

// The table analyze matches against. The advisory agency here is one that analysis skips, and the
// retail entity's XX country counts as no country.
EntityDB testEntities() {
    EntityDB db;
    db.add(entity("Acme Bank", "bank"), {}, {});
    db.add(entity("Kiwi Revenue Office", "government", "NZ"), {}, {});
    db.add(entity("Australian Cyber Security Centre", "government"), {}, {});
    db.add(entity("Globex Cloud", "tech_vendor", "US"), {}, {});
    db.add(entity("Umbrella Stores", "retail", "XX"), {}, {});
    db.add(entity("Northwind Bank", "bank", "GB"), {}, {});
    return db;
}

// Every item gets a fixed id, source id, URL and publish time. deriveFacts runs last so that it
// sees the title, summary, tier and meta set here.
RawItem item(std::string title, std::string summary = "", SourceTier tier = SourceTier::press,
             Meta meta = {}, std::string sourceName = "Daily Wire") {
    RawItem i;
    i.id = "i-" + title;
    i.sourceID = "press";
    i.sourceName = std::move(sourceName);
    i.tier = tier;
    i.title = std::move(title);
    i.summary = std::move(summary);
    i.url = "https://example.com/a";
    i.published = utcTime(2026, 3, 1, 8);
    i.meta = std::move(meta);
    i.deriveFacts();
    return i;
}

// Home is AU with no extra watched countries. In the tests below, AU counts as home, JP as the
// same region, and BR gets no raise.
Settings homeAU() {
    Settings s;
    s.homeCountry = "AU";
    s.alsoWatch = {};
    return s;
}

// One engine is built per test from the shared rules and entities. Tests that need other rules
// build their own engine.
class ScoringEngineTest : public ::testing::Test {
protected:
    ScoringEngine engine{testRules(), testEntities()};

    // Defaults to one press item and an AU home. A single unhedged outlet therefore gets the
    // reported multiplier, 0.85, unless items are passed in.
    ScoredCluster score(const ItemAnalysis& a, const std::vector<RawItem>& items = {item("x")},
                        const Settings& settings = homeAU()) const {
        return engine.score(items, a, settings);
    }
};

// An analysis with only its title types set, the starting point for most score tests.
ItemAnalysis titled(std::set<std::string> types) {
    ItemAnalysis a;
    a.titleTypes = std::move(types);
    return a;
}

// Entity names in order, so expectations can check both order and repeats.
std::vector<std::string> names(const std::vector<Entity>& entities) {
    std::vector<std::string> out;
    for (const auto& e : entities) {
        out.push_back(e.name);
    }
    return out;
}

using Lines = std::vector<ScoreLine>;

} // namespace

// --- analyze ---

TEST_F(ScoringEngineTest, titleTypesWinOverSummaryTypes) {
    const auto a = engine.analyze(
        item("Acme hit by RANSOMWARE", "The ransomware attack caused an outage at branches"));
    // Matching ignores case. Ransomware found in both fields counts only as a title type.
    EXPECT_EQ(a.titleTypes, (std::set<std::string>{"ransomware"}));
    EXPECT_EQ(a.summaryTypes, (std::set<std::string>{"cyber_outage"}));
}

TEST_F(ScoringEngineTest, allConditionsNeedEveryInnerList) {
    struct Case {
        const char* title;
        std::set<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"State spies breach ministry", {"espionage"}},
        {"Spies breach ministry", {}},
        {"State of the union", {}}, // "empty_inner" never holds, "empty_all" never matches
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine.analyze(item(c.title)).titleTypes, c.expected) << c.title;
    }
}

TEST_F(ScoringEngineTest, metadataFacts) {
    struct Case {
        const char* name;
        Meta meta;
        std::string summary;
        std::set<std::string> types;
        double cvss;
        double epss;
        double records;
    };
    // CVSS 9.8 gives critical_vuln and 7.0 gives high_vuln. A meta number must parse whole, with
    // no blank and no digit grouping, and EPSS must lie between 0 and 1. Anything else leaves the
    // value at 0.
    const std::vector<Case> cases = {
        {"critical cvss", {{"cvss", "9.8"}}, "", {"critical_vuln"}, 9.8, 0, 0},
        {"high cvss", {{"cvss", "7.0"}}, "", {"high_vuln"}, 7.0, 0, 0},
        {"cvss not a number", {{"cvss", "n/a"}}, "", {}, 0, 0, 0},
        {"cvss with a blank is not a plain number", {{"cvss", " 9.8"}}, "", {}, 0, 0, 0},
        {"epss", {{"epss", "0.97"}}, "", {}, 0, 0.97, 0},
        {"epss above one is no probability", {{"epss", "1.5"}}, "", {}, 0, 0, 0},
        {"epss below zero", {{"epss", "-0.2"}}, "", {}, 0, 0, 0},
        {"epss nan", {{"epss", "nan"}}, "", {}, 0, 0, 0},
        {"records", {{"records", "50000"}}, "1,200 customers", {"data_breach"}, 0, 0, 50000},
        {"zero records fall back to the text",
         {{"records", "0"}},
         "1,200 customers exposed",
         {},
         0,
         0,
         1200},
        {"grouped digits are no plain number", {{"records", "1,500"}}, "", {}, 0, 0, 0},
        {"claim", {{"claimed", "1"}}, "", {"claim"}, 0, 0, 0},
        {"claim needs exactly 1", {{"claimed", "true"}}, "", {}, 0, 0, 0},
        {"kev", {{"kev", "1"}}, "", {"zero_day_exploited"}, 0, 0, 0},
    };
    // A positive records value adds data_breach and beats the count in the text. Zero counts as
    // absent, so the text's 1,200 customers is read instead but adds no type.
    for (const auto& c : cases) {
        const auto a = engine.analyze(item("Quiet title", c.summary, SourceTier::press, c.meta));
        EXPECT_EQ(a.titleTypes, c.types) << c.name;
        EXPECT_EQ(a.cvss, c.cvss) << c.name;
        EXPECT_EQ(a.epss, c.epss) << c.name;
        EXPECT_EQ(a.records, c.records) << c.name;
    }
    // kev=1 also sets the kev flag, besides adding the zero_day_exploited type.
    EXPECT_TRUE(engine.analyze(item("t", "", SourceTier::press, {{"kev", "1"}})).kev);
}

TEST_F(ScoringEngineTest, cveIdentifiersAreCollectedUpperCase) {
    const auto a = engine.analyze(item("Fix for cve-2026-12345", "Also CVE-2026-0001.",
                                       SourceTier::press, {{"cve", "cve-2026-7777"}}));
    // Identifiers from the title, the summary and the cve meta end up upper-cased in one sorted
    // set.
    EXPECT_EQ(a.cves, (std::set<std::string>{"CVE-2026-0001", "CVE-2026-12345", "CVE-2026-7777"}));
}

TEST_F(ScoringEngineTest, entitiesSkipAdvisoryAgenciesAndRepeats) {
    // The advisory agency is dropped and the victim meta joins the title entities. The bank named
    // in both fields stays a title entity only, and the other bank is left as a summary entity.
    const auto a = engine.analyze(item("Australian Cyber Security Centre warns Acme Bank clients",
                                       "Northwind Bank and Acme Bank were named", SourceTier::press,
                                       {{"victim", "Globex Cloud"}}));
    EXPECT_EQ(names(a.titleEntities), (std::vector<std::string>{"Acme Bank", "Globex Cloud"}));
    EXPECT_EQ(names(a.summaryEntities), (std::vector<std::string>{"Northwind Bank"}));
}

TEST_F(ScoringEngineTest, countryRules) {
    struct Case {
        const char* name;
        std::string title;
        std::string summary;
        Meta meta;
        std::optional<std::string> expected;
    };
    // Precedence runs: a known meta country, then the heaviest title entity that has a country,
    // then place words in the title, then in the summary. Summary entities never decide, and the
    // origin of the hacking group is never taken as the victim's country.
    const std::vector<Case> cases = {
        {"meta country upper-cased", "Acme Bank hit", "", {{"country", "gb"}}, "GB"},
        {"unknown meta country falls through", "Acme Bank hit", "", {{"country", "ZZ"}}, "AU"},
        {"heaviest title entity", "Kiwi Revenue Office and Northwind Bank hit", "", {}, "GB"},
        {"equal weights: the earlier entity", "Northwind Bank and Acme Bank hit", "", {}, "AU"},
        {"entity without a country is skipped", "Umbrella Stores in London", "", {}, "GB"},
        {"place words in table order", "Attack", "Offices in London and Sydney", {}, "AU"},
        {"long place word starts a longer word", "Outage in Indiana", "", {}, "IN"},
        {"title before summary", "London firm hit", "Sydney office", {}, "GB"},
        {"summary entities never decide", "Attack", "Acme Bank affected", {}, std::nullopt},
        {"short place word needs a boundary", "Ukulele makers hit", "", {}, std::nullopt},
        {"the victim's country, not the attacker's",
         "Russian hackers hit German hospital",
         "",
         {},
         "DE"},
        {"an attacker's place ending",
         "Outage",
         "A China-based hacking group hit Sydney firms",
         {},
         "AU"},
        {"only the attacker placed", "Chinese state hackers target telcos", "", {}, std::nullopt},
    };
    // In the tie case, both banks weigh 25. AU wins even though the GB bank comes first in the
    // title, so a tie is not decided by position in the text.
    for (const auto& c : cases) {
        const auto a = engine.analyze(item(c.title, c.summary, SourceTier::press, c.meta));
        EXPECT_EQ(a.country, c.expected) << c.name;
    }
}

TEST_F(ScoringEngineTest, theVocabularyComesFromTheRuleSet) {
    Rules rules = testRules();
    // Each vocabulary list replaces the built-in one. acme now marks the bank as an advisory
    // agency, and only policyholders marks customer data, so customers no longer does.
    rules.vocabulary.placeWords = {{"PT", {"lisbon"}}};
    rules.vocabulary.advisoryAgencies = {"acme"};
    rules.vocabulary.customerDataTerms = {"policyholders"};
    rules.vocabulary.categoryLabels = {{"government", "public sector"}};
    const ScoringEngine custom(rules, testEntities());

    const auto placed = custom.analyze(item("Outage in Lisbon", "Sydney customers told"));
    EXPECT_EQ(placed.country, "PT");
    EXPECT_FALSE(placed.customerData);
    const auto agency = custom.analyze(item("Acme Bank warns", "Policyholders affected"));
    EXPECT_TRUE(agency.titleEntities.empty());
    EXPECT_TRUE(agency.customerData);

    ItemAnalysis a = titled({"ransomware"});
    a.titleEntities = {entity("Kiwi Revenue Office", "government", "NZ")};
    // lines[1] is the victim line, right after the event line. It shows the category label taken
    // from the vocabulary.
    EXPECT_EQ(custom.score({item("t")}, a, homeAU()).breakdown.lines[1].label,
              "Victim: Kiwi Revenue Office (public sector)");
}

TEST_F(ScoringEngineTest, textFlagsAndCounts) {
    // Counts in the text accept grouped digits, so 40,000 gives 40000. "tax file" maps to the tfn
    // kind. Hedged and research come from Alleged and report in the title.
    const auto a = engine.analyze(item("Alleged report: zero-click flaw",
                                       "Millions of users; proof of concept out. "
                                       "40,000 servers exposed. Passport and tax "
                                       "file numbers of customers. VPN users urged to "
                                       "patch unauthenticated remote code execution."));
    EXPECT_TRUE(a.millions);
    EXPECT_EQ(a.devices, 40000);
    EXPECT_EQ(a.sensitive, (std::set<std::string>{"passport", "tfn"}));
    EXPECT_EQ(a.productIDs, (std::set<std::string>{"vpn"}));
    EXPECT_TRUE(a.unauthRCE);
    EXPECT_TRUE(a.noInteraction);
    EXPECT_TRUE(a.poc);
    EXPECT_TRUE(a.customerData);
    EXPECT_TRUE(a.hedged);
    EXPECT_TRUE(a.research);

    // Hedging and research wording count in the title only.
    const auto b = engine.analyze(item("Bank outage", "An alleged report"));
    EXPECT_FALSE(b.hedged);
    EXPECT_FALSE(b.research);
    EXPECT_FALSE(b.customerData);
}

// --- merge ---

TEST_F(ScoringEngineTest, mergeCombinesAnalyses) {
    ItemAnalysis first;
    first.titleTypes = {"ransomware"};
    first.summaryTypes = {"data_breach", "cyber_outage"};
    first.titleEntities = {entity("Acme Bank", "bank")};
    first.records = 5000;
    first.hedged = true;
    first.research = true;
    first.epss = 0.2;
    ItemAnalysis second;
    second.titleTypes = {"data_breach"};
    second.titleEntities = {entity("Acme Bank", "bank"), entity("Northwind Bank", "bank", "GB")};
    second.summaryEntities = {entity("Acme Bank", "bank")};
    second.country = "GB";
    second.records = 100;
    second.kev = true;
    second.research = true;
    second.cves = {"CVE-2026-0001"};

    // Types are unions, but a summary type that appears in any title is dropped. Title entities
    // keep their first appearance without repeats. Records and EPSS take the largest value, and
    // kev holds if any analysis has it.
    const auto m = engine.merge({&first, &second});
    EXPECT_EQ(m.titleTypes, (std::set<std::string>{"data_breach", "ransomware"}));
    EXPECT_EQ(m.summaryTypes, (std::set<std::string>{"cyber_outage"}));
    EXPECT_EQ(names(m.titleEntities), (std::vector<std::string>{"Acme Bank", "Northwind Bank"}));
    EXPECT_EQ(names(m.summaryEntities), (std::vector<std::string>{"Acme Bank"}));
    EXPECT_EQ(m.country, "GB");
    EXPECT_EQ(m.records, 5000);
    EXPECT_EQ(m.epss, 0.2);
    EXPECT_TRUE(m.kev);
    EXPECT_FALSE(m.hedged); // one unhedged item is enough
    EXPECT_TRUE(m.research);
    EXPECT_EQ(m.cves, (std::set<std::string>{"CVE-2026-0001"}));

    // With no analyses, the all-of flags stay true and the any-of flag stays false.
    const auto empty = engine.merge({});
    EXPECT_TRUE(empty.hedged);
    EXPECT_TRUE(empty.research);
    EXPECT_FALSE(empty.kev);
}

// --- score: point lines ---

TEST_F(ScoringEngineTest, noCandidateGivesTheEmptyResult) {
    // No event type means no candidate: the breakdown equals a default one and the result is not
    // relevant.
    const auto s = score(ItemAnalysis{});
    EXPECT_EQ(s.breakdown, ScoreBreakdown{});
    EXPECT_EQ(s.confirmation, Confirmation::unconfirmed);
    EXPECT_FALSE(s.relevant);
}

TEST_F(ScoringEngineTest, primaryTypeAndOtherTypes) {
    struct Case {
        const char* name;
        std::set<std::string> title;
        std::set<std::string> summary;
        Lines expected;
    };
    // A type found only in the body scores 0.6 of its base: 40 × 0.6 = 24. Other title types with
    // a base of 35 or more earn an Also line. Three qualifying types still give only two labels,
    // in rule order, and 10 points.
    const std::vector<Case> cases = {
        {"type in body only", {}, {"data_breach"}, {{"Event: Data breach (in body)", 24}}},
        {"equal bases: rule order decides",
         {"data_breach", "ransomware"},
         {},
         {{"Event: Ransomware", 40}, {"Also: Data breach", 5}}},
        {"three others: two labels, ten points",
         {"ransomware", "data_breach", "ddos", "supply_chain"},
         {},
         {{"Event: Ransomware", 40}, {"Also: Data breach, DDoS", 10}}},
        {"a base below 35 is not listed",
         {"ransomware", "phishing"},
         {},
         {{"Event: Ransomware", 40}}},
        {"vulnerability types are not listed",
         {"zero_day_exploited", "critical_vuln", "ransomware"},
         {},
         {{"Event: Exploited vulnerability", 50}, {"Also: Ransomware", 5}}},
        {"body types are not listed", {"ransomware"}, {"data_breach"}, {{"Event: Ransomware", 40}}},
        {"a body type at 0.6 ties; rule order decides",
         {"cyber_outage"},
         {"zero_day_exploited"},
         {{"Event: Outage", 30}}},
    };
    // In the last case the body-only exploited type scores 50 × 0.6 = 30, tying Outage's 30.
    // Outage comes first in the rules, so it wins.
    for (const auto& c : cases) {
        ItemAnalysis a;
        a.titleTypes = c.title;
        a.summaryTypes = c.summary;
        EXPECT_EQ(score(a).breakdown.lines, c.expected) << c.name;
    }
}

TEST_F(ScoringEngineTest, victimLines) {
    struct Case {
        const char* name;
        std::string primary;
        std::vector<Entity> title;
        std::vector<Entity> summary;
        std::set<std::string> products;
        Lines expected;
    };
    const Entity vendor = entity("Globex Cloud", "tech_vendor", "US");
    const Entity bank = entity("Acme Bank", "bank");
    const Entity agency = entity("Kiwi Revenue Office", "government", "NZ");
    const Entity shop = entity("Umbrella Stores", "retail", "XX");
    // With a named product, a vulnerability's vendor yields the Reach line. Without one, it gets a
    // victim line of 20 rather than its sector's 5. A summary entity is used only when there is no
    // title entity, at half weight: 20 / 2 = 10 for the agency. A title entity with no positive
    // weight blocks the summary as well.
    const std::vector<Case> cases = {
        {"vendor of a widely deployed product: reach instead",
         "critical_vuln",
         {vendor},
         {},
         {"vpn"},
         {{"Event: Critical vulnerability", 45}, {"Reach: VPN gateways", 10}}},
        {"vendor of a vulnerability without a product",
         "critical_vuln",
         {vendor},
         {},
         {},
         {{"Event: Critical vulnerability", 45}, {"Victim: Globex Cloud (tech vendor)", 20}}},
        {"vendor hit by something else weighs its sector",
         "ransomware",
         {vendor},
         {},
         {"vpn"},
         {{"Event: Ransomware", 40}, {"Victim: Globex Cloud (tech vendor)", 5}}},
        {"heaviest title entity",
         "ransomware",
         {agency, bank},
         {},
         {},
         {{"Event: Ransomware", 40}, {"Victim: Acme Bank (bank)", 25}}},
        {"no weight, no victim, and the summary is not consulted",
         "ransomware",
         {shop},
         {bank},
         {},
         {{"Event: Ransomware", 40}}},
        {"summary entity at half weight",
         "ransomware",
         {},
         {agency},
         {},
         {{"Event: Ransomware", 40}, {"Mentioned: Kiwi Revenue Office (government)", 10}}},
    };
    for (const auto& c : cases) {
        ItemAnalysis a = titled({c.primary});
        a.titleEntities = c.title;
        a.summaryEntities = c.summary;
        a.productIDs = c.products;
        EXPECT_EQ(score(a).breakdown.lines, c.expected) << c.name;
    }
}

TEST_F(ScoringEngineTest, scaleSensitiveAndExposureLines) {
    struct Case {
        const char* name;
        double records;
        bool millions;
        std::set<std::string> sensitive;
        double devices;
        Lines extra;
    };
    // The largest tier reached wins even though the list is unsorted, so 2.5M gets 20. 1000 meets
    // its tier exactly, which suppresses the millions line. 45,600 devices reach the 10,000 tier
    // and print as 46k.
    const std::vector<Case> cases = {
        {"largest tier reached", 2'500'000, false, {}, 0, {{"Scale: 2.5M records", 20}}},
        {"lowest tier exactly", 1000, true, {}, 0, {{"Scale: 1k records", 5}}},
        {"below every tier: millions wording",
         500,
         true,
         {},
         0,
         {{"Scale: millions affected", 12}}},
        {"sensitive data capped",
         0,
         false,
         {"tfn", "passport", "medical"},
         0,
         {{"Sensitive data: medical, passport, tfn", 10}}},
        {"exposure", 0, false, {}, 45'600, {{"Exposure: 46k devices", 15}}},
        {"too few devices", 0, false, {}, 999, {}},
    };
    for (const auto& c : cases) {
        // The event line always comes first, so only the extra line differs between cases.
        ItemAnalysis a = titled({"data_breach"});
        a.records = c.records;
        a.millions = c.millions;
        a.sensitive = c.sensitive;
        a.devices = c.devices;
        Lines expected = {{"Event: Data breach", 40}};
        expected.insert(expected.end(), c.extra.begin(), c.extra.end());
        EXPECT_EQ(score(a).breakdown.lines, expected) << c.name;
    }
}

TEST_F(ScoringEngineTest, aZeroPointTierStillSkipsTheMillionsLine) {
    Rules rules = testRules();
    rules.scale.records = {{1000, 0}};
    const ScoringEngine zeroTier(rules, EntityDB{});
    ItemAnalysis a = titled({"data_breach"});
    a.records = 5000;
    a.millions = true;
    // Reaching a tier worth 0 points adds no Scale line, yet it still stops the millions wording
    // from scoring 12.
    EXPECT_EQ(zeroTier.score({item("x")}, a, homeAU()).breakdown.lines,
              (Lines{{"Event: Data breach", 40}}));
}

TEST_F(ScoringEngineTest, reachPicksTheStrongestProductAndFeedsTheWhyLine) {
    ItemAnalysis a = titled({"critical_vuln"});
    a.productIDs = {"vpn", "mail", "edge"};
    const auto s = score(a);
    // Mail servers and edge routers both score 12. The mail entry comes first in the rules, so it
    // is chosen, and the why line names it after the event label.
    EXPECT_EQ(s.breakdown.lines[1], (ScoreLine{"Reach: Mail servers", 12}));
    EXPECT_EQ(s.breakdown.whyLine, "Critical vulnerability · Mail servers");
}

TEST_F(ScoringEngineTest, exploitabilityLines) {
    struct Case {
        const char* name;
        std::string primary;
        bool kev;
        double epss;
        Lines extra;
    };
    // KEV adds 20 unless the primary type already is the exploited one. EPSS shows its percent
    // rounded down, 0.975 → 97%, and counts from 0.5 inclusive.
    const std::vector<Case> cases = {
        {"kev on another primary type", "critical_vuln", true, 0, {{"CISA KEV listed", 20}}},
        {"kev already is the primary type", "zero_day_exploited", true, 0, {}},
        {"epss reads its whole percent", "critical_vuln", false, 0.57, {{"EPSS 57%", 10}}},
        {"epss rounds down", "critical_vuln", false, 0.975, {{"EPSS 97%", 10}}},
        {"epss at the threshold", "critical_vuln", false, 0.5, {{"EPSS 50%", 10}}},
        {"epss below the threshold", "critical_vuln", false, 0.49, {}},
    };
    for (const auto& c : cases) {
        ItemAnalysis a = titled({c.primary});
        a.kev = c.kev;
        a.epss = c.epss;
        const auto lines = score(a).breakdown.lines;
        // The event line is skipped, so each case compares only the exploit lines.
        EXPECT_EQ(Lines(lines.begin() + 1, lines.end()), c.extra) << c.name;
    }

    ItemAnalysis flags = titled({"critical_vuln"});
    flags.unauthRCE = flags.noInteraction = flags.poc = true;
    const auto lines = score(flags).breakdown.lines;
    // The three flags add their lines in this fixed order: 15, 5 and 8.
    EXPECT_EQ(Lines(lines.begin() + 1, lines.end()), (Lines{{"Unauthenticated RCE", 15},
                                                            {"No user interaction", 5},
                                                            {"Public proof-of-concept", 8}}));
}

TEST_F(ScoringEngineTest, shortNumberFormats) {
    const std::vector<std::pair<double, std::string>> cases = {
        {2'500'000, "2.5M"},     {45'600, "46k"}, {999, "999"},
        {1'200'000'000, "1.2B"}, {1000, "1k"},    {999'999, "1000k"}};
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(ScoringEngine::shortNumber(value), expected) << value;
    }
    // A huge count from a feed is printed whole, not cut at some buffer size.
    EXPECT_EQ(ScoringEngine::shortNumber(1e300).size(), 295u);
}

// --- score: confirmation, geography, floors and caps ---

TEST_F(ScoringEngineTest, confirmationLevels) {
    struct Case {
        const char* name;
        std::vector<RawItem> items;
        bool hedged;
        Confirmation expected;
        double multiplier;
    };
    const auto named = [](SourceTier tier, std::string source, Meta meta = {}) {
        return item("t", "", tier, std::move(meta), std::move(source));
    };
    // An official tier or an official flag confirms. Two distinct outlet names confirm even when
    // hedged, while the same name twice only counts as reported. A lone hedged outlet, or a
    // criminal claim, counts as claimed. Social and extra tiers alone stay unconfirmed.
    const std::vector<Case> cases = {
        {"official source",
         {named(SourceTier::official, "CISA")},
         false,
         Confirmation::confirmed,
         1.0},
        {"official flag",
         {named(SourceTier::social, "Feed", {{"official", "1"}})},
         false,
         Confirmation::confirmed,
         1.0},
        {"two outlets",
         {named(SourceTier::press, "A"), named(SourceTier::press, "B")},
         true,
         Confirmation::confirmed,
         1.0},
        {"one outlet twice",
         {named(SourceTier::press, "A"), named(SourceTier::press, "A")},
         false,
         Confirmation::reported,
         0.85},
        {"one outlet, hedged", {named(SourceTier::press, "A")}, true, Confirmation::claimed, 0.7},
        {"criminal claim",
         {named(SourceTier::social, "Tracker", {{"claimed", "1"}})},
         false,
         Confirmation::claimed,
         0.7},
        {"social only",
         {named(SourceTier::social, "Bsky"), named(SourceTier::extra, "Blog")},
         false,
         Confirmation::unconfirmed,
         0.5},
    };
    for (const auto& c : cases) {
        ItemAnalysis a = titled({"ransomware"});
        a.hedged = c.hedged;
        const auto s = score(a, c.items);
        EXPECT_EQ(s.confirmation, c.expected) << c.name;
        EXPECT_EQ(s.breakdown.confirmationMultiplier, c.multiplier) << c.name;
    }
}

TEST_F(ScoringEngineTest, totalIsCappedAtOneHundred) {
    Rules rules = testRules();
    // Raising the confirmed multiplier above 1 lets the product pass 100, so the cap shows.
    rules.confirmation.officialOrCorroborated = 1.2;
    const ScoringEngine generous(rules, EntityDB{});
    ItemAnalysis a = titled({"ransomware", "data_breach"});
    a.titleEntities = {entity("Acme Bank", "bank")};
    a.records = 2'500'000;
    a.country = "AU";
    const auto s = generous.score({item("t", "", SourceTier::official)}, a, homeAU());
    // 90 = 40 ransomware + 5 Also + 25 bank + 20 scale. Then 90 × 1.2 × 1.4 for the home country =
    // 151.2, which is cut to 100.
    EXPECT_EQ(s.breakdown.subtotal, 90);
    EXPECT_EQ(s.breakdown.geoMultiplier, 1.4);
    EXPECT_EQ(s.breakdown.total, 100);
    EXPECT_EQ(s.breakdown.severity, Severity::critical);
    // The why line joins the event, the victim, the approximate record count and the home-country
    // note with ' · '.
    EXPECT_EQ(s.breakdown.whyLine, "Ransomware · Acme Bank (bank) · ~2.5M records · home country");
}

namespace {

// A floor as the rule file writes it, read the way the rule set reads it.
Rules::Floor floorRule(std::string id, std::string_view level) {
    Rules::Floor f;
    f.id = id;
    f.label = id + " floor";
    f.floor = Rules::floorLevel(level);
    return f;
}

std::vector<Rules::Condition> conditions(const std::vector<std::string>& tokens) {
    std::vector<Rules::Condition> parsed;
    for (const auto& token : tokens) {
        parsed.push_back(Rules::Condition::parse(token));
    }
    return parsed;
}

} // namespace

TEST_F(ScoringEngineTest, floorLevelsAndConditions) {
    struct Case {
        const char* name;
        Rules::Floor floor;
        double records;
        std::optional<std::string> country;
        double total;
        std::vector<std::string> floors;
    };
    // Copies a floor, lets the lambda set its condition and returns it, so each variant is a
    // single expression.
    const auto when = [](Rules::Floor floor, auto set) {
        set(floor);
        return floor;
    };
    using Strings = std::vector<std::string>;
    const Rules::Floor bank =
        when(floorRule("bank", "high"), [](auto& f) { f.sector = Strings{"bank"}; });
    const Rules::Floor retail =
        when(floorRule("retail", "high"), [](auto& f) { f.sector = Strings{"retail"}; });
    const Rules::Floor vpn =
        when(floorRule("vpn", "high"), [](auto& f) { f.productAny = Strings{"vpn"}; });
    const Rules::Floor mail =
        when(floorRule("mail", "high"), [](auto& f) { f.productAny = Strings{"mail"}; });
    const Rules::Floor ransomware =
        when(floorRule("ransom", "high"), [](auto& f) { f.typesAny = Strings{"ransomware"}; });
    const Rules::Floor outage =
        when(floorRule("outage", "high"), [](auto& f) { f.typesAny = Strings{"cyber_outage"}; });
    const Rules::Floor home =
        when(floorRule("home", "high"), [](auto& f) { f.requireHome = true; });
    const Rules::Floor big = when(floorRule("big", "medium"), [](auto& f) {
        // criticalIf tokens are alternatives: 2M records make this floor critical even though
        // outage does not hold.
        f.criticalIf = conditions({"outage", "records>=1e6"});
    });
    const Rules::Floor badTokens = when(floorRule("bad", "medium"), [](auto& f) {
        // A non-number, a blank after >= and an unknown word are each malformed, and none of them
        // ever holds.
        f.criticalIf = conditions({"records>=lots", "records>= 5", "nonsense"});
    });
    const Rules::Floor homeRansom = when(floorRule("home_ransom", "medium"), [](auto& f) {
        // A + joins parts that must all hold: ransomware in the title, and the item's country at
        // home.
        f.criticalIf = conditions({"ransomware+home_country"});
    });

    // Ransomware at Acme Bank (a title entity) naming a VPN product: 40 points, confirmed.
    const std::vector<Case> cases = {
        {"high", floorRule("plain", "high"), 0, std::nullopt, 60, {"plain floor"}},
        {"medium below the total does nothing", floorRule("m", "medium"), 0, std::nullopt, 40, {}},
        {"low never raises", floorRule("low", "low"), 0, std::nullopt, 40, {}},
        {"capitalised High acts as high", floorRule("c", "High"), 0, std::nullopt, 60, {"c floor"}},
        {"capitalised Low acts as high", floorRule("c", "Low"), 0, std::nullopt, 60, {"c floor"}},
        {"critical", floorRule("crit", "critical"), 0, std::nullopt, 80, {"crit floor → Critical"}},
        {"sector of a title entity", bank, 0, std::nullopt, 60, {"bank floor"}},
        {"sector of a summary entity does not count", retail, 0, std::nullopt, 40, {}},
        {"product named", vpn, 0, std::nullopt, 60, {"vpn floor"}},
        {"product not named", mail, 0, std::nullopt, 40, {}},
        {"type in the title", ransomware, 0, std::nullopt, 60, {"ransom floor"}},
        {"type not in the title", outage, 0, std::nullopt, 40, {}},
        {"home required, far away", home, 0, "BR", 40, {}},
        {"home required, at home", home, 0, "AU", 60, {"home floor"}},
        {"records token holds", big, 2'000'000, std::nullopt, 80, {"big floor → Critical"}},
        {"records token short of it", big, 999'999, std::nullopt, 50, {}}, // with 10 scale points
        {"malformed tokens never hold", badTokens, 2'000'000, std::nullopt, 60, {}},
        {"ransomware at home", homeRansom, 0, "AU", 80, {"home_ransom floor → Critical"}},
    };
    // Each case starts from 40 points at multiplier 1: one official item and, unless set, no
    // country. A High floor raises the total to 60. A Critical floor raises it to 80 and adds →
    // Critical to its label. A floor already below the total records nothing. Levels are read as
    // written, so High and Low both end up high, and only lower-case low never raises.
    for (const auto& c : cases) {
        Rules rules = testRules();
        rules.floors = {c.floor};
        rules.sector.clear(); // no victim points: the subtotal stays at 40
        const ScoringEngine withFloor(rules, EntityDB{});
        ItemAnalysis a = titled({"ransomware"});
        a.titleEntities = {entity("Acme Bank", "bank")};
        a.summaryEntities = {entity("Umbrella Stores", "retail", "XX")};
        a.productIDs = {"vpn"};
        a.records = c.records;
        a.country = c.country;
        // An AU country adds ×1.4, giving 56, which the home floor then lifts to 60. With 999,999
        // records the 10 scale points give 50, already above the Medium floor of 35.
        const auto s = withFloor.score({item("t", "", SourceTier::official)}, a, homeAU());
        EXPECT_EQ(s.breakdown.floors, c.floors) << c.name;
        EXPECT_EQ(s.breakdown.total, c.total) << c.name;
    }
}

TEST_F(ScoringEngineTest, aClaimRaisedByItsFloorIsCappedBelowCritical) {
    Rules rules = testRules();
    Rules::Floor ransom = floorRule("ransomware", "high");
    ransom.label = "Ransomware";
    ransom.criticalIf = conditions({"ransomware"});
    rules.floors = {ransom};
    const ScoringEngine engine(rules, EntityDB{});
    // One social item with claimed=1 gets the claimed multiplier: 40 × 0.7 = 28. The claim type's
    // base of 20 is too low for an Also line.
    const auto s = engine.score({item("t", "", SourceTier::social, {{"claimed", "1"}})},
                                titled({"ransomware", "claim"}), homeAU());
    EXPECT_EQ(s.confirmation, Confirmation::claimed);
    // The floor first lifts 28 to 80 as critical. The claim cap then holds it at 79.9, just under
    // the Critical threshold of 80, so the severity is High.
    EXPECT_EQ(s.breakdown.floors, (std::vector<std::string>{"Ransomware → Critical"}));
    EXPECT_EQ(s.breakdown.caps, (std::vector<std::string>{"Claim only (max High)"}));
    EXPECT_DOUBLE_EQ(s.breakdown.total, 79.9);
    EXPECT_EQ(s.breakdown.severity, Severity::high);
    // The why line names the floor with a floor: prefix and then the cap label, after the event.
    EXPECT_EQ(s.breakdown.whyLine,
              "Ransomware · floor: Ransomware → Critical · Claim only (max High)");
}

TEST_F(ScoringEngineTest, socialReportsSkipFloorsAndStayBelowHigh) {
    Rules rules = testRules();
    rules.floors = {floorRule("crit", "critical")};
    const ScoringEngine engine(rules, EntityDB{});
    ItemAnalysis a = titled({"ransomware", "data_breach", "supply_chain"});
    a.records = 2'500'000;
    a.titleEntities = {entity("Acme Bank", "bank")};
    a.kev = a.unauthRCE = a.poc = true; // 138 points, 69 after the social multiplier
    // 138 = 40 + 10 Also + 25 bank + 20 scale + 20 KEV + 15 RCE + 8 PoC. The social multiplier
    // halves it to 69, the critical floor is not applied, and the social cap holds the total at
    // 59.9.
    const auto s = engine.score({item("t", "", SourceTier::social)}, a, homeAU());
    EXPECT_TRUE(s.breakdown.floors.empty());
    EXPECT_EQ(s.breakdown.caps,
              (std::vector<std::string>{"Unconfirmed social report (max Medium)"}));
    EXPECT_DOUBLE_EQ(s.breakdown.total, 59.9);
    EXPECT_EQ(s.breakdown.severity, Severity::medium);

    // A weak social report is not raised by a floor; its title type alone lists it, at Low.
    const auto weak =
        engine.score({item("t", "", SourceTier::social)}, titled({"phishing"}), homeAU());
    // Phishing's 34 × 0.5 = 17 stays under Medium's 35, and the floor is skipped again.
    EXPECT_EQ(weak.breakdown.total, 17);
    EXPECT_TRUE(weak.breakdown.floors.empty());
    EXPECT_EQ(weak.breakdown.severity, Severity::low);
}

TEST_F(ScoringEngineTest, researchAndVendorAdvisoryCaps) {
    struct Case {
        const char* name;
        std::vector<RawItem> items;
        bool research;
        bool kev;
        double total;
        std::vector<std::string> caps;
    };
    // Builds an item from a given source and runs deriveFacts again after changing the id, so the
    // derived facts follow the new id.
    const auto from = [](SourceTier tier, std::string sourceID, std::string sourceName) {
        RawItem i = item("t", "", tier, {}, std::move(sourceName));
        i.sourceID = std::move(sourceID);
        i.deriveFacts();
        return i;
    };
    // Research on a flaw reported by the press is capped at Medium, 59.9; an official source lifts
    // that cap. A lone official source that counts as a vendor advisory, by its name or by its id,
    // is also capped at Medium, unless the item is known exploited or the press reports it too.
    const std::vector<Case> cases = {
        {"research on a flaw from the press",
         {from(SourceTier::press, "wire", "Wire"), from(SourceTier::press, "post", "Post")},
         true,
         false,
         59.9,
         {"Research / report on a flaw (max Medium)"}},
        {"research from an official source",
         {from(SourceTier::official, "cisa", "CISA")},
         true,
         false,
         70,
         {}},
        {"vendor advisory by name",
         {from(SourceTier::official, "vendor-feed", "Globex PSIRT")},
         false,
         false,
         59.9,
         {"Vendor advisory only (max Medium)"}},
        {"vendor advisory by id",
         {from(SourceTier::official, "msrc-blog", "Security Response")},
         false,
         false,
         59.9,
         {"Vendor advisory only (max Medium)"}},
        {"known-exploited advisory",
         {from(SourceTier::official, "psirt", "PSIRT")},
         false,
         true,
         70,
         {}},
        {"advisory plus press",
         {from(SourceTier::official, "psirt", "PSIRT"), from(SourceTier::press, "wire", "Wire")},
         false,
         false,
         70,
         {}},
    };
    // 50 + 5 + 15 = 70 points.
    for (const auto& c : cases) {
        ItemAnalysis a = titled({"zero_day_exploited", "ransomware"});
        a.unauthRCE = true;
        a.research = c.research;
        a.kev = c.kev;
        const auto s = score(a, c.items);
        EXPECT_DOUBLE_EQ(s.breakdown.total, c.total) << c.name;
        EXPECT_EQ(s.breakdown.caps, c.caps) << c.name;
    }

    ItemAnalysis attack = titled({"ransomware"});
    attack.unauthRCE = true;
    attack.research = true;
    // Without a vulnerability type, research is capped lower. 40 + 15 = 55, times 0.85 for one
    // unhedged outlet, gives 46.75, which is held at 34.9, just under Medium.
    const auto s = score(attack, {from(SourceTier::press, "wire", "Wire")});
    EXPECT_DOUBLE_EQ(s.breakdown.total, 34.9);
    EXPECT_EQ(s.breakdown.caps, (std::vector<std::string>{"Research / report (max Low)"}));
}

// A type in a title is listed however little it scores; one only in a summary from 20 points.
TEST_F(ScoringEngineTest, relevanceStartsAtTwentyOrATitleType) {
    struct Case {
        double base;
        bool inTitle;
        bool relevant;
    };
    // A title type is relevant at any base. A summary type needs at least 20 points after the 0.6
    // factor, so a base of 34 gives 20.4 and counts, while 33 gives 19.8 and does not.
    for (const auto& c :
         std::vector<Case>{{5, true, true}, {34, false, true}, {33, false, false}}) {
        Rules rules = testRules();
        // This single event type replaces all others, so no Also line adds points.
        rules.eventTypes = {test::eventType("minor", "Minor", c.base, {})};
        const ScoringEngine engine(rules, EntityDB{});
        ItemAnalysis a;
        (c.inTitle ? a.titleTypes : a.summaryTypes).insert("minor");
        // One official item gives multiplier 1, and with no country the geographic multiplier
        // changes nothing. The total is therefore the base or its 0.6 share.
        const auto s = engine.score({item("t", "", SourceTier::official)}, a, homeAU());
        EXPECT_EQ(s.relevant, c.relevant) << c.base;
        // All three totals stay below 35, so each is Low whether or not it is relevant.
        EXPECT_EQ(s.breakdown.severity, Severity::low);
    }
}

TEST_F(ScoringEngineTest, geographyAndWhyLine) {
    ItemAnalysis a = titled({"ransomware"});
    a.summaryEntities = {entity("Northwind Bank", "bank", "GB")};
    a.millions = true;
    a.kev = true;
    a.country = "JP";
    // JP counts as the same region for an AU home, giving ×1.15. With no title entity set, the why
    // line takes the summary entity, then lists the millions wording and KEV.
    const auto s = score(a, {item("t", "", SourceTier::official)});
    EXPECT_EQ(s.country, "JP");
    EXPECT_EQ(s.breakdown.geoMultiplier, 1.15);
    EXPECT_EQ(s.breakdown.whyLine, "Ransomware · Northwind Bank (bank) · millions affected · "
                                   "CISA KEV · same region");
}
