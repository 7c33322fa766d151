// The severity rubric of docs/scoring.md, one short hand-written case per line of it, run through
// the shipped rule set and entity lists (the build tree's resource bundle) and the real pipeline.
#include "TestSupport.hpp"

#include "pipeline/Pipeline.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

// All items are published two hours before this fixed instant, so age weighs the same in every
// case.
const TimePoint now = utcTime(2026, 11, 20, 9);

// The static counter keeps ids unique across every case and test in the run, because repeated ids
// could merge unrelated items. deriveFacts runs last so the facts the scorer reads match the meta
// set here.
RawItem item(std::string source, SourceTier tier, std::string title, std::string summary = "",
             Meta meta = {}) {
    static int count = 0;
    RawItem i;
    i.id = "rubric-" + std::to_string(++count);
    i.sourceID = source;
    i.sourceName = std::move(source);
    i.tier = tier;
    i.title = std::move(title);
    i.summary = std::move(summary);
    i.url = "https://example.com/" + i.id;
    i.published = now - 2h;
    i.meta = std::move(meta);
    i.deriveFacts();
    return i;
}

// Two reports only count as separate sources when their outlets differ, which is why the second
// report in a pair names another outlet.
RawItem news(std::string title, std::string summary = "", std::string outlet = "Wire") {
    return item(std::move(outlet), SourceTier::press, std::move(title), std::move(summary));
}

// Both the official tier and the official meta flag are set, the same pair the KEV builder writes.
RawItem advisory(std::string title, std::string summary) {
    return item("CISA Cybersecurity Advisories", SourceTier::official, std::move(title),
                std::move(summary), {{"official", "1"}});
}

// As the KEV source writes a catalogue entry.
RawItem kev(const std::string& vendor, const std::string& product, const std::string& cve,
            std::string description) {
    // The meta carries kev, cve, vendor, product and official, and deriveFacts sets the kev and
    // official facts from them.
    return item(
        "CISA KEV", SourceTier::official,
        "CISA adds " + vendor + " " + product + " " + cve + " to Known Exploited Vulnerabilities",
        std::move(description),
        {{"kev", "1"}, {"cve", cve}, {"vendor", vendor}, {"product", product}, {"official", "1"}});
}

// As the ransomware tracker's source writes a claim.
RawItem claim(const std::string& group, const std::string& victim, const std::string& country) {
    // The country key drives the geographic weight, so the same claim scores differently for AU,
    // GB or US.
    return item("ransomware.live", SourceTier::social,
                "Ransomware group " + group + " claims attack on " + victim, "",
                {{"claimed", "1"}, {"victim", victim}, {"group", group}, {"country", country}});
}

// As the breach list's source writes a breach.
RawItem breach(const std::string& name, const std::string& count, const std::string& shown,
               std::string description) {
    // The records count is plain digits for Decimal-style reading, while the comma-grouped figure
    // appears only in the title.
    return item("Have I Been Pwned", SourceTier::press,
                name + " data breach: " + shown + " accounts exposed", std::move(description),
                {{"records", count}, {"victim", name}});
}

// The watch list goes into Settings::alsoWatch, and an empty expectation requires the pipeline to
// raise no event at all.
struct Case {
    const char* name;
    std::vector<RawItem> items;
    std::optional<Severity> expected; // absent: no incident at all
    std::vector<std::string> watch = {};
};

class RubricTest : public ::testing::Test {
protected:
    const std::filesystem::path bundle = KORVANE_SOURCE_BUNDLE;
    // The pipeline is built once per test from the bundled rules and entity database, and every
    // case in a test shares it.
    Pipeline pipeline{std::make_shared<const ScoringEngine>(Rules::loadBundled(bundle),
                                                            EntityDB::loadBundled(bundle))};

    // Each case is processed alone with AU as home, no prior events and the fixed now, so cases
    // cannot affect one another.
    void check(const std::vector<Case>& cases) const {
        for (const Case& c : cases) {
            Settings settings;
            settings.homeCountry = "AU";
            settings.alsoWatch = c.watch;
            const auto events = pipeline.process(c.items, {}, settings, now, false).events;
            if (!c.expected) {
                // The message is only built when the expectation fails, that is, when events is
                // not empty, so front() is valid there.
                EXPECT_TRUE(events.empty()) << c.name << ": " << events.front().breakdown.whyLine;
                continue;
            }
            // ASSERT returns from check on failure, so the remaining cases of that call are
            // skipped.
            ASSERT_EQ(events.size(), 1u) << c.name;
            const ScoreBreakdown& b = events.front().breakdown;
            EXPECT_EQ(b.severity, *c.expected) << c.name << ": " << SeverityInfo::label(b.severity)
                                               << " " << b.total << " — " << b.whyLine;
        }
    }
};

} // namespace

// Critical cases: exploited unauthenticated remote code execution in an edge product, even when
// the entry omits the authentication, destructive attacks on infrastructure, a home breach
// confirmed by two outlets, disruption at home hospitals, and a bank in a country added to the
// watch list.
TEST_F(RubricTest, criticalIsForActingNow) {
    check({
        {"exploited unauthenticated RCE in an edge product",
         {kev("Fortinet", "FortiOS", "CVE-2026-10001",
              "Fortinet FortiOS contains a heap-based buffer overflow vulnerability that allows an "
              "unauthenticated attacker to execute arbitrary code via crafted HTTP requests.")},
         Severity::critical},
        {"exploited edge appliance whose entry does not state the authentication",
         {kev("F5", "BIG-IP", "CVE-2026-10003",
              "F5 BIG-IP APM contains a stack-based buffer overflow vulnerability that could "
              "allow a threat actor to achieve remote code execution.")},
         Severity::critical},
        {"exploited hosting control panel",
         {kev("WebPros", "cPanel & WHM", "CVE-2026-10007",
              "cPanel & WHM contain an authentication bypass vulnerability in the login flow that "
              "allows remote attackers to gain unauthorized access to the control panel.")},
         Severity::critical},
        {"destructive attack on critical infrastructure abroad",
         {news("Wiper malware destroys systems at Ukrenergo"),
          news("Ukrenergo hit by destructive cyberattack", "", "Herald")},
         Severity::critical},
        {"confirmed customer data breach at a home telco",
         {news("Optus data breach exposes customer data of 9.8 million Australians"),
          news("Optus breach: 9.8 million customers' data stolen", "", "Herald")},
         Severity::critical},
        {"cyberattack disrupting home hospitals",
         {news("Cyberattack forces Ramsay Health Care hospitals to divert ambulances")},
         Severity::critical},
        {"customer data breach at a bank of a watched country",
         {news("Lloyds Banking Group confirms data breach, customer data stolen")},
         Severity::critical,
         {"GB"}},
    });
}

// Several cases here are the Critical ones with one condition removed: a single outlet instead of
// two, or an exploited flaw that needs an account, local access or a user. A claim against home
// infrastructure is capped at High.
TEST_F(RubricTest, highIsForMajorConfirmedHarm) {
    check({
        {"confirmed ransomware at a foreign hospital group",
         {news("Ascension confirms ransomware attack"),
          news("Ransomware gang Rhysida hits Ascension", "", "Herald")},
         Severity::high},
        {"large breach elsewhere",
         {breach("Pemiblanc", "110964206", "110,964,206",
                 "Credential stuffing list with email addresses and passwords.")},
         Severity::high},
        {"critical flaw in an edge product with public exploit code",
         {news("Proof-of-concept exploit released for critical Citrix NetScaler flaw",
               "The flaw allows unauthenticated remote code execution on the gateway.")},
         Severity::high},
        {"exploited edge product without unauthenticated RCE",
         {kev("Citrix", "NetScaler ADC", "CVE-2026-10002",
              "Citrix NetScaler ADC contains a memory overflow vulnerability leading to denial "
              "of service.")},
         Severity::high},
        {"ransomware claim against home critical infrastructure, capped",
         {claim("akira", "Ausgrid", "AU")},
         Severity::high},
        {"confirmed ransomware at a home large enterprise",
         {news("BHP confirms ransomware attack")},
         Severity::high},
        {"a single report of a major home breach",
         {news("Optus data breach exposes customer data of 9.8 million Australians")},
         Severity::high},
        {"sensitive data at scale elsewhere",
         {breach("Muah.AI", "1910261", "1,910,261",
                 "The breach exposed 1.9M email addresses alongside prompts to generate AI-based "
                 "images. Many of the prompts were highly sexual in nature.")},
         Severity::high},
        {"exploited edge flaw that needs an attacker account",
         {kev("Fortinet", "Multiple Products", "CVE-2026-10004",
              "Fortinet FortiOS contains an authentication bypass that could allow an attacker "
              "with a FortiCloud account to log into other devices.")},
         Severity::high},
        {"exploited local flaw",
         {kev("Microsoft", "Windows", "CVE-2026-10005",
              "Microsoft Windows Kernel contains a race condition vulnerability that allows a "
              "local attacker with low-level privileges to escalate privileges.")},
         Severity::high},
        {"exploited document flaw needing a user",
         {kev("RARLAB", "WinRAR", "CVE-2026-10006",
              "RARLAB WinRAR contains a path traversal vulnerability that could allow an attacker "
              "to execute arbitrary code by crafting malicious archive files.")},
         Severity::high},
        {"old exploited flaw in an end-of-life consumer router",
         {kev("D-Link", "Routers", "CVE-2022-37055",
              "D-Link Routers contains a buffer overflow vulnerability. The impacted products "
              "could be end-of-life (EoL) and/or end-of-service (EoS).")},
         Severity::high},
    });
}

// The bank case repeats the Critical one without the watch list, so the 1.4 watched weight is what
// separates the two. The same ransomware wording drops to Medium for a foreign company.
TEST_F(RubricTest, mediumIsForSmallerReach) {
    check({
        {"confirmed hack of an unknown organisation",
         {news("Taos County hit by cyberattack"),
          news("Cyberattack hits Taos County systems", "", "Herald")},
         Severity::medium},
        {"critical flaw without exploitation",
         {news("Cisco warns of critical IOS XE flaw")},
         Severity::medium},
        {"ransomware claim against a foreign bank",
         {claim("qilin", "HSBC", "GB")},
         Severity::medium},
        {"ransomware claim against a household brand abroad",
         {claim("everest", "Coca-Cola", "US")},
         Severity::medium},
        {"mid-size breach elsewhere, even at a telco",
         {breach("OrangeRomania", "556557", "556,557",
                 "The Romanian arm of telecommunications company Orange suffered a data breach.")},
         Severity::medium},
        {"mid-size breach at home, reported once",
         {breach("Finsure", "296124", "296,124",
                 "Almost 300k email addresses from Australian mortgage broking group Finsure were "
                 "obtained.")},
         Severity::medium},
        {"confirmed ransomware at a foreign large enterprise",
         {news("Lockheed Martin confirms ransomware attack"),
          news("Ransomware hits Lockheed Martin", "", "Herald")},
         Severity::medium},
        {"the bank of a country the user does not watch",
         {news("Lloyds Banking Group confirms data breach, customer data stolen")},
         Severity::medium},
        {"attribution is no hedge",
         {news("Suspected Russian hackers breach Dutch prosecution service")},
         Severity::medium},
        {"official list of old exploited flaws for a home reader",
         {advisory("2023 Top Routinely Exploited Vulnerabilities",
                   "The Australian Signals Directorate's Australian Cyber Security Centre and "
                   "partners list the vulnerabilities malicious cyber actors exploited in 2023.")},
         Severity::medium},
    });
}

// Research finds, patches, forum claims, arrests, opinion and vendor blogs stay Low even when they
// mention ransomware or critical flaws.
TEST_F(RubricTest, lowIsForEverythingElse) {
    check({
        {"researchers find a flaw",
         {news("Researchers find critical flaw in popular smart lock")},
         Severity::low},
        {"vendor patches a bug", {news("Mozilla patches bug in Firefox")}, Severity::low},
        {"alleged breach claimed on a forum",
         {news("Hacker claims to have stolen data from gaming site, posts it on forum")},
         Severity::low},
        {"arrest",
         {news("Police arrest ransomware affiliate behind hospital attacks")},
         Severity::low},
        {"opinion",
         {news("Opinion: why paying a ransomware gang is never the answer")},
         Severity::low},
        {"vendor blog about blocking an attack",
         {news("How Acme Security blocked a ransomware attack on a customer")},
         Severity::low},
        {"ransomware claim against an unknown firm",
         {claim("play", "Lakeside Paving", "US")},
         Severity::low},
        {"small breach elsewhere",
         {breach("T2", "94584", "94,584",
                 "95k records from the T2 tea store were posted to a popular hacking forum. Data "
                 "included dates of birth and passwords stored as scrypt hashes.")},
         Severity::low},
        {"proposed regulation",
         {news("New York Seeking Public Opinion on Water Systems Cyber Regulations")},
         Severity::low},
        {"patch advisory whose flaws only could be misused",
         {advisory("Kwetsbaarheden verholpen in Oracle E-Business Suite",
                   "Oracle heeft 71 kwetsbaarheden verholpen, waarvan er 19 zonder authenticatie "
                   "op afstand via het netwerk kunnen worden misbruikt.")},
         Severity::low},
    });
}

// An empty expectation requires the pipeline to drop each of these items rather than score them
// low.
TEST_F(RubricTest, noiseIsDropped) {
    check({
        {"webinar on ransomware", {news("Webinar: defending hospitals against ransomware")}, {}},
        {"podcast", {news("Podcast: inside the Medibank data breach")}, {}},
        {"product launch",
         {news("Acme launches new AI-powered ransomware protection platform")},
         {}},
        {"funding round", {news("SecureCo raises $50 million in Series B funding round")}, {}},
        {"sponsored post", {news("Sponsored: how to stop ransomware before it spreads")}, {}},
        {"weekly round-up", {news("Week in review: SharePoint zero-day, Citrix patch")}, {}},
        {"tutorial", {news("Tutorial: hardening Exchange Server against attacks")}, {}},
    });
}

TEST_F(RubricTest, negatedCustomerDataAtHomeIsNotCritical) {
    // A single outlet's "no customer data" reads as a hedge: the home floor still applies, the
    // claim cap keeps it below Critical.
    check({{"home telco attack without customer data",
            {news("Telstra says no customer data accessed in cyberattack")},
            Severity::high}});
}

namespace {

// insert_or_assign lets extra keys replace the builder's values. Facts are derived again because
// the item's facts were computed before the new meta was added.
RawItem withMeta(RawItem item, const Meta& extra) {
    for (const auto& [key, value] : extra) {
        item.meta.insert_or_assign(key, value);
    }
    item.deriveFacts();
    return item;
}

// An exploited flaw in an obscure product: below Critical on its own.
RawItem obscureKEV(const Meta& extra = {}) {
    return withMeta(kev("Acme Widgets", "Widget Manager", "CVE-2026-20001",
                        "Acme Widgets Widget Manager contains a path traversal vulnerability."),
                    extra);
}

// A press report of a flaw in an obscure product: below High on its own.
RawItem obscureReport(const Meta& extra = {}) {
    // insert keeps the default cve if extra also names one, and withMeta then writes every key
    // back unchanged, so the report's CVE stays fixed.
    Meta meta = {{"cve", "CVE-2026-20002"}};
    meta.insert(extra.begin(), extra.end());
    return withMeta(news("Acme Widgets patches vulnerability CVE-2026-20002 in Widget Manager",
                         "A path traversal flaw in Widget Manager was fixed in version 4.2."),
                    meta);
}

} // namespace

TEST_F(RubricTest, cisasSSVCDecisionFloorsTheIncidentAndTrackRaisesNothing) {
    check({
        {"Act", {obscureKEV({{"ssvc", "active,yes,total"}})}, Severity::critical},
        {"Attend", {obscureReport({{"ssvc", "active,no,total"}})}, Severity::high},
    });
    // An empty breakdown stands in when no event is raised, so the comparisons below still have a
    // severity to read.
    const auto scored = [this](const std::vector<RawItem>& items) {
        Settings settings;
        settings.homeCountry = "AU";
        const auto events = pipeline.process(items, {}, settings, now, false).events;
        return events.empty() ? ScoreBreakdown{} : events.front().breakdown;
    };
    const ScoreBreakdown act = scored({obscureKEV({{"ssvc", "active,yes,total"}})});
    // An Act decision is named in the why line.
    EXPECT_NE(act.whyLine.find("CISA SSVC: Act"), std::string::npos) << act.whyLine;

    // A Track decision, even with active exploitation, scores as no decision at all.
    // Every catalogue entry is at least High, so only Act can tell there; a report shows Attend.
    EXPECT_EQ(scored({obscureKEV()}).severity, Severity::high);
    EXPECT_LT(scored({obscureReport()}).severity, Severity::high);
    const ScoreBreakdown plain = scored({obscureKEV()});
    // Track decisions, even with active exploitation, leave both the total and the why line
    // identical to an entry with no decision.
    for (const char* track : {"active,no,partial", "none,yes,total", "poc,yes,partial"}) {
        const ScoreBreakdown tracked = scored({obscureKEV({{"ssvc", track}})});
        EXPECT_EQ(tracked.total, plain.total) << track;
        EXPECT_EQ(tracked.whyLine, plain.whyLine) << track;
    }
}

TEST_F(RubricTest, ransomwareCampaignUseHasItsOwnLine) {
    Settings settings;
    settings.homeCountry = "AU";
    const auto withUse =
        pipeline.process({obscureKEV({{"ransomwareCampaign", "1"}})}, {}, settings, now, false);
    const auto without = pipeline.process({obscureKEV()}, {}, settings, now, false);
    ASSERT_EQ(withUse.events.size(), 1u);
    ASSERT_EQ(without.events.size(), 1u);
    const ScoreBreakdown& b = withUse.events.front().breakdown;
    // The line is found by its label, because its position among the breakdown lines is not fixed.
    const auto line = std::find_if(b.lines.begin(), b.lines.end(), [](const ScoreLine& l) {
        return l.label == "Used in ransomware campaigns";
    });
    ASSERT_NE(line, b.lines.end());
    EXPECT_GT(line->points, 0);
    // Compared before the floor, which lifts every catalogue entry to High.
    EXPECT_GT(b.subtotal, without.events.front().breakdown.subtotal);
}
