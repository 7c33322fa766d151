/*
 * Tests Pipeline::process end to end, using raw items built against one fixed clock and a
 * ScoringEngine made from small hand-written rules and entities. The fixture's run helper sorts
 * the resulting events by id so that assertions can index them. The cases check noise and age
 * filtering, grouping keys, the choice of headline and summary, severity transitions, and which
 * dismissal and notification state carries over from incidents passed in as existing. Two larger
 * tests use generated windows. One checks that incidents stay disjoint and keep their ids across a
 * rescan. The other compares every incident, as JSON, with a recorded fixture.
 */
#include "pipeline/Pipeline.hpp"

#include "ItemGenerator.hpp"
#include "TestRules.hpp"
#include "TestSupport.hpp"
#include "model/RecordJson.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

// The scores quoted in the tests' comments (59.5 Medium, 77.35 High, 91 Critical) fit severity
// bands split at 60 and 80. Ransomware 40 plus bank 25 gives the 65 that the official and press
// tiers then scale.
Rules testRules() {
    Rules r;
    r.thresholds = {35, 60, 80};
    r.eventTypes = {
        test::eventType("ransomware", "Ransomware", 40, {"ransomware"}),
        test::eventType("data_breach", "Data breach", 40, {"data breach"}),
        test::eventType("zero_day_exploited", "Exploited vulnerability", 50, {"zero-day"}),
        test::eventType("critical_vuln", "Critical vulnerability", 45, {"critical flaw"}),
        test::eventType("high_vuln", "Serious vulnerability", 30, {}),
        test::eventType("claim", "Criminal claim", 20, {}),
        test::eventType("phishing", "Phishing", 25, {"phishing"}),
        test::eventType("ddos", "DoS", 40, {"dos"}),
    };
    // Only banks and tech vendors add a sector score, so "Acme Bank" items outscore keyless or
    // vendor items of the same event type.
    r.sector = {{"bank", 25}, {"tech_vendor", 5}};
    r.productReach = {{"vpn", "VPN gateways", 10, {"vpn"}}};
    // The EPSS threshold is inclusive: vulnerabilityDatabaseOnlyGroupsNeedAnExtraSignal keeps an
    // item at exactly 0.5 and drops one at 0.49.
    r.exploit.epss = 10;
    r.exploit.epssThreshold = 0.5;
    r.confirmation = {1.0, 0.85, 0.7, 0.5, {"alleged"}};
    // filtersNoiseAndOldItems exercises these drop terms and the 48-hour window: an item 48h old
    // is kept and one 49h old is dropped.
    r.noise = {{"webinar"}, {"report"}, 48};
    return r;
}

// Two AU banks give entity keys such as "ent:acme bank". Globex Systems is the known vendor and
// Redis the product that the vulnerability tests name in titles.
EntityDB testEntities() {
    EntityDB db;
    db.add(Entity{"Acme Bank", "bank", "AU", false}, {}, {});
    db.add(Entity{"Northwind Bank", "bank", "AU", false}, {}, {});
    db.add(Entity{"Globex Systems", "tech_vendor", "US", false}, {}, {});
    db.add(Entity{"Redis", "product", "XX", false}, {}, {});
    return db;
}

// Every item age, incident timestamp and expected time in this file is an offset from this single
// instant, which is also passed to process as the scan time.
const TimePoint now = utcTime(2026, 3, 1, 12);

// Defaults give a press item an hour old from "Wire". The url is derived from the id, so each id
// yields a distinct link.
RawItem raw(std::string id, std::string title, SourceTier tier = SourceTier::press,
            std::chrono::seconds age = 1h, Meta meta = {}, std::string sourceName = "Wire") {
    RawItem i;
    i.id = std::move(id);
    i.sourceID = "press";
    i.sourceName = std::move(sourceName);
    i.tier = tier;
    i.title = std::move(title);
    i.summary = "";
    i.url = "https://example.com/" + i.id;
    i.published = now - age;
    i.meta = std::move(meta);
    // Facts are derived from the fields set above, so a caller that changes a field afterwards
    // (such as sourceID) must call deriveFacts again.
    i.deriveFacts();
    return i;
}

// A previously stored incident that is dismissed, reminded and notified at fixed offsets from now.
// Tests can then tell state that was carried over (firstSeen at -20h, dismissedAt at -5h,
// lastReminderAt at -4h) from state the scan refreshed.
CyberEvent knownIncident(std::string id, std::vector<RawItem> sources, Severity severity) {
    CyberEvent e;
    e.id = std::move(id);
    e.headline = "old headline";
    e.sources = std::move(sources);
    e.firstSeen = now - 20h;
    e.lastUpdated = now - 10h;
    e.raisedAt = now - 10h;
    e.breakdown.severity = severity;
    e.dismissed = true;
    e.dismissedAt = now - 5h;
    e.lastReminderAt = now - 4h;
    e.notified = true;
    e.notifiedSeverity = severity;
    return e;
}

class PipelineTest : public ::testing::Test {
protected:
    // One engine is shared by every run call of a test. The golden and generated tests build their
    // own pipelines with other entities or rules.
    Pipeline pipeline{std::make_shared<const ScoringEngine>(testRules(), testEntities())};

    // Events are sorted by id because the assertions compare id lists and index into the result.
    // Settings watch AU only, with no other countries.
    std::vector<CyberEvent> run(const std::vector<RawItem>& items,
                                const std::vector<CyberEvent>& existing = {},
                                bool rescoreAll = false) const {
        Settings settings;
        settings.homeCountry = "AU";
        settings.alsoWatch = {};
        auto events = pipeline.process(items, existing, settings, now, rescoreAll).events;
        std::sort(events.begin(), events.end(),
                  [](const CyberEvent& a, const CyberEvent& b) { return a.id < b.id; });
        return events;
    }

    // Returns a pointer into the caller's vector, valid only while that vector lives, or nullptr
    // when no event has the id.
    const CyberEvent* find(const std::vector<CyberEvent>& events, const std::string& id) const {
        const auto it = std::find_if(events.begin(), events.end(),
                                     [&](const CyberEvent& e) { return e.id == id; });
        return it == events.end() ? nullptr : &*it;
    }
};

std::vector<std::string> ids(const std::vector<CyberEvent>& events) {
    std::vector<std::string> out;
    for (const auto& e : events) {
        out.push_back(e.id);
    }
    return out;
}

std::vector<std::string> itemIDs(const CyberEvent& event) {
    std::vector<std::string> out;
    for (const auto& item : event.sources) {
        out.push_back(item.id);
    }
    return out;
}

// A keyless title of `shared` common words plus `own` words of its own, all significant.
std::string wordTitle(int shared, const std::string& ownPrefix, int own) {
    std::string title = "ransomware";
    for (int i = 1; i < shared; ++i) {
        title += " common" + std::string(1, char('a' + i));
    }
    for (int i = 0; i < own; ++i) {
        title += " " + ownPrefix + "own" + std::string(1, char('a' + i));
    }
    return title;
}

} // namespace

TEST_F(PipelineTest, filtersNoiseAndOldItems) {
    struct Case {
        const char* name;
        RawItem item;
        bool kept;
    };
    // "webinar" is a drop term, so this title is noise for press items.
    const std::string title = "Acme Bank ransomware webinar";
    const std::vector<Case> cases = {
        {"official items keep drop terms", raw("a", title, SourceTier::official), true},
        {"press items with a drop term go", raw("a", title), false},
        {"unless known-exploited", raw("a", title, SourceTier::press, 1h, {{"kev", "1"}}), true},
        {"or flagged official", raw("a", title, SourceTier::press, 1h, {{"official", "1"}}), true},
        {"within the age window", raw("a", "Acme Bank ransomware", SourceTier::press, 48h), true},
        {"older than the window", raw("a", "Acme Bank ransomware", SourceTier::press, 49h), false},
        {"old but known-exploited",
         raw("a", "Acme Bank ransomware", SourceTier::press, 49h, {{"kev", "1"}}), true},
        {"dated in the future", raw("a", "Acme Bank ransomware", SourceTier::press, -3h), true},
    };
    for (const auto& c : cases) {
        // kept means the single item produced exactly one incident.
        EXPECT_EQ(run({c.item}).size(), c.kept ? 1u : 0u) << c.name;
    }
}

TEST_F(PipelineTest, itemsWithOneKeyFormOneIncident) {
    // The two Acme items match the entity whatever their case ("ACME BANK") and share its key. The
    // phishing item names no entity and falls back to a title key built from its own id, "t:c".
    const auto events =
        run({raw("b", "Acme Bank ransomware attack", SourceTier::press, 1h, {}, "Herald"),
             raw("a", "Ransomware gang hits ACME BANK", SourceTier::press, 3h, {}, "Wire"),
             raw("c", "Phishing wave", SourceTier::press)});
    ASSERT_EQ(ids(events), (std::vector<std::string>{"ent:acme bank", "t:c"}));
    const CyberEvent& incident = events[0];
    EXPECT_EQ(itemIDs(incident), (std::vector<std::string>{"a", "b"})); // oldest first
    EXPECT_EQ(incident.confirmation, Confirmation::confirmed);
    EXPECT_EQ(incident.headline, "Acme Bank ransomware attack"); // newest of the tier
    // A new incident's firstSeen is the scan time, while lastUpdated and raisedAt follow its
    // newest item, one hour old.
    EXPECT_EQ(incident.firstSeen, now);
    EXPECT_EQ(incident.lastUpdated, now - 1h);
    EXPECT_EQ(incident.raisedAt, now - 1h);
    EXPECT_EQ(incident.country, "AU");
    EXPECT_EQ(incident.severity(), Severity::critical); // (40 + 25) x 1.4
}

TEST_F(PipelineTest, keylessTitlesGroupFromNineSharedWordsInTwenty) {
    // 9 shared + 6 + 5 own = 20 distinct: 0.45 joins; 8 shared + 6 + 6 own = 20: 0.40 does not.
    const auto joined = run({raw("new", wordTitle(9, "x", 5), SourceTier::press, 1h),
                             raw("old", wordTitle(9, "y", 6), SourceTier::press, 2h)});
    // The grouped incident takes the id of its oldest item, and its sources run oldest first.
    ASSERT_EQ(ids(joined), (std::vector<std::string>{"t:old"}));
    EXPECT_EQ(itemIDs(joined[0]), (std::vector<std::string>{"old", "new"}));

    const auto apart = run({raw("new", wordTitle(8, "x", 6), SourceTier::press, 1h),
                            raw("old", wordTitle(8, "y", 6), SourceTier::press, 2h)});
    EXPECT_EQ(ids(apart), (std::vector<std::string>{"t:new", "t:old"}));
}

TEST_F(PipelineTest, claimsAgainstDifferentVictimsStayApart) {
    // The tracker's titles share five of their six or seven significant words.
    auto claim = [](std::string id, std::string victim, std::chrono::seconds age) {
        return raw(std::move(id), "Ransomware group akira claims attack on " + victim,
                   SourceTier::social, age, {{"claimed", "1"}, {"victim", victim}});
    };
    const auto events = run({claim("a", "Lakeside Paving", 3h), claim("b", "Harbour Dental", 2h),
                             claim("c", "Lakeside  Paving.", 1h)});
    ASSERT_EQ(ids(events),
              (std::vector<std::string>{"victim:harbour dental", "victim:lakeside paving"}));
    EXPECT_EQ(itemIDs(events[1]), (std::vector<std::string>{"a", "c"}));
}

TEST_F(PipelineTest, aTitleWithoutSignificantWordsStaysAlone) {
    // Identical titles still do not group when none of their words is significant; each becomes
    // its own "t:" incident.
    const auto events = run({raw("p", "DoS on ISP", SourceTier::press, 2h),
                             raw("q", "DoS on ISP", SourceTier::press, 1h)});
    EXPECT_EQ(ids(events), (std::vector<std::string>{"t:p", "t:q"}));
}

TEST_F(PipelineTest, headlineIsTheNewestItemOfTheBestTier) {
    struct Case {
        const char* name;
        std::vector<RawItem> items;
        std::string headline;
    };
    // One second apart at today's dates: a tier weight plus seconds / 10^6 in one double cannot
    // tell them apart, the pair can.
    const std::vector<Case> cases = {
        {"official beats newer press",
         {raw("a", "Acme Bank ransomware (official)", SourceTier::official, 5h),
          raw("b", "Acme Bank ransomware (press)", SourceTier::press, 1h)},
         "Acme Bank ransomware (official)"},
        {"one second newer wins",
         {raw("a", "Acme Bank ransomware (older)", SourceTier::press, 3601s),
          raw("b", "Acme Bank ransomware (newer)", SourceTier::press, 3600s)},
         "Acme Bank ransomware (newer)"},
        {"equal rank: the first in group order",
         {raw("a", "Acme Bank ransomware (first)", SourceTier::social, 1h),
          raw("b", "Acme Bank ransomware (second)", SourceTier::extra, 1h)},
         "Acme Bank ransomware (first)"},
        {"only items with title types are candidates",
         {raw("a", "Acme Bank ransomware", SourceTier::press, 5h),
          [] {
              // The body mentions ransomware but the title does not. Although official, this item
              // is no headline candidate, and the press item's title wins.
              RawItem bodyOnly = raw("b", "Acme Bank update", SourceTier::official, 1h);
              bodyOnly.summary = "The ransomware attack continues.";
              return bodyOnly;
          }()},
         "Acme Bank ransomware"},
    };
    for (const auto& c : cases) {
        const auto events = run(c.items);
        ASSERT_EQ(events.size(), 1u) << c.name;
        EXPECT_EQ(events[0].headline, c.headline) << c.name;
    }
}

TEST_F(PipelineTest, vulnerabilityDatabaseOnlyGroupsNeedAnExtraSignal) {
    struct Case {
        const char* name;
        Meta meta;
        std::string title;
        bool withPress;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"nothing else", {}, "CVE-2026-1000 critical flaw", false, false},
        {"a widely deployed product", {}, "CVE-2026-1000 critical flaw in VPN", false, true},
        {"a product of the entity files", {}, "CVE-2026-1000 critical flaw in Redis", false, true},
        {"a known vendor", {}, "CVE-2026-1000 critical flaw in Globex Systems router", false, true},
        {"EPSS at the threshold", {{"epss", "0.5"}}, "CVE-2026-1000 critical flaw", false, true},
        {"EPSS below it", {{"epss", "0.49"}}, "CVE-2026-1000 critical flaw", false, false},
        {"another source", {}, "CVE-2026-1000 critical flaw", true, true},
    };
    for (const auto& c : cases) {
        // Each case is one item from a vulnerability-database source. It is kept only when
        // something else marks it relevant: a watched product, a listed entity or vendor, EPSS at
        // the threshold, or a second source for the same CVE.
        RawItem nvd = raw("n", c.title, SourceTier::official, 1h, c.meta);
        // Changing sourceID alters the derived source kind, so facts are derived again on the next
        // line.
        nvd.sourceID = "NVD-feed";
        nvd.deriveFacts();
        std::vector<RawItem> items = {nvd};
        if (c.withPress) {
            items.push_back(raw("p", "Critical flaw CVE-2026-1000 patched"));
        }
        EXPECT_EQ(run(items).size(), c.kept ? 1u : 0u) << c.name;
    }
}

TEST_F(PipelineTest, aKnownItemCarriesItsIncidentOver) {
    const RawItem old = raw("a", "Acme Bank ransomware", SourceTier::press, 3h);
    const CyberEvent known = knownIncident("incident-7", {old}, Severity::critical);
    // The re-sent item "a" links this scan to incident-7. The incident keeps its id and firstSeen,
    // while its headline moves to the newer official item.
    const auto events =
        run({raw("b", "Acme Bank ransomware update", SourceTier::official, 1h), old}, {known});
    ASSERT_EQ(ids(events), (std::vector<std::string>{"incident-7"}));
    const CyberEvent& e = events[0];
    EXPECT_EQ(itemIDs(e), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(e.headline, "Acme Bank ransomware update");
    EXPECT_EQ(e.firstSeen, known.firstSeen);
    EXPECT_EQ(e.raisedAt, known.raisedAt); // no rise: Critical stays Critical
    EXPECT_EQ(e.lastUpdated, now - 1h);
    EXPECT_TRUE(e.dismissed);
    EXPECT_EQ(e.dismissedAt, known.dismissedAt);
    EXPECT_EQ(e.lastReminderAt, known.lastReminderAt);
    EXPECT_TRUE(e.notified);
    EXPECT_EQ(e.notifiedSeverity, Severity::critical);
}

TEST_F(PipelineTest, severityChangesOfKnownIncidents) {
    const RawItem press = raw("a", "Acme Bank ransomware", SourceTier::press, 1h); // 77.35: High
    const RawItem official = raw("a", "Acme Bank ransomware", SourceTier::official, 1h); // 91
    const RawItem phishing = raw("a", "Acme Bank phishing", SourceTier::press, 1h);      // 59.5

    // A rise to Critical clears the dismissal and resets the reminder to now. notifiedSeverity
    // stays at the old High, so the difference is left for the store to announce.
    const auto raised = run({official}, {knownIncident("k", {press}, Severity::high)});
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0].severity(), Severity::critical);
    EXPECT_EQ(raised[0].raisedAt, now);
    EXPECT_FALSE(raised[0].dismissed);
    EXPECT_EQ(raised[0].dismissedAt, std::nullopt);
    EXPECT_EQ(raised[0].lastReminderAt, now);
    EXPECT_TRUE(raised[0].notified); // the store compares notifiedSeverity and announces it
    EXPECT_EQ(raised[0].notifiedSeverity, Severity::high);

    // Medium to High updates raisedAt, but the dismissal and the reminder time stay as stored.
    const auto toHigh = run({press}, {knownIncident("k", {press}, Severity::medium)});
    EXPECT_EQ(toHigh[0].raisedAt, now);
    EXPECT_TRUE(toHigh[0].dismissed); // only an upgrade to Critical undoes a dismissal
    EXPECT_EQ(toHigh[0].lastReminderAt, now - 4h);

    // A fall in severity leaves raisedAt at its stored value.
    const auto fallen = run({phishing}, {knownIncident("k", {press}, Severity::high)});
    EXPECT_EQ(fallen[0].severity(), Severity::medium);
    EXPECT_EQ(fallen[0].raisedAt, now - 10h);
}

TEST_F(PipelineTest, staleNewsIsMarkedNotifiedUnlessCritical) {
    struct Case {
        const char* name;
        SourceTier tier;
        std::chrono::seconds age;
        bool notified;
    };
    const std::vector<Case> cases = {
        {"High, seven hours old", SourceTier::press, 7h, true},
        {"High, exactly six hours old", SourceTier::press, 6h, false},
        {"Critical, seven hours old", SourceTier::official, 7h, false},
    };
    for (const auto& c : cases) {
        // The press tier scores High and the official tier Critical. Only High items older than
        // six hours are marked notified, exactly six hours counts as fresh, and Critical ones are
        // never pre-marked.
        const auto events = run({raw("a", "Acme Bank ransomware", c.tier, c.age)});
        ASSERT_EQ(events.size(), 1u) << c.name;
        EXPECT_EQ(events[0].notified, c.notified) << c.name;
        // A pre-marked incident records its current severity as notified. An unmarked one has no
        // notifiedSeverity.
        EXPECT_EQ(events[0].notifiedSeverity,
                  c.notified ? std::optional(events[0].severity()) : std::nullopt)
            << c.name;
    }
}

TEST_F(PipelineTest, vulnerabilityFamilyHeadlineAndSummary) {
    const auto kevItem = [](int n, std::chrono::seconds age) {
        // Each item is a known-exploited Globex CVE. All of them share the family key built from
        // the vendor meta, whatever their titles.
        return raw(
            "k" + std::to_string(n), "Globex flaw " + std::to_string(n) + " exploited",
            SourceTier::official, age,
            {{"kev", "1"}, {"vendor", "globex"}, {"cve", "CVE-2026-000" + std::to_string(n)}});
    };
    struct Case {
        int count;
        std::string headline;
        std::string summary;
    };
    const std::vector<Case> cases = {
        {1, "Globex flaw 1 exploited", ""},
        {3, "3 actively exploited Globex vulnerabilities",
         "CVE-2026-0001, CVE-2026-0002, CVE-2026-0003. Globex flaw 3 exploited"},
        {5, "5 actively exploited Globex vulnerabilities",
         "CVE-2026-0001, CVE-2026-0002, CVE-2026-0003, CVE-2026-0004 and 1 more. Globex flaw 5 "
         "exploited"},
        {6, "6 actively exploited Globex vulnerabilities",
         "CVE-2026-0001, CVE-2026-0002, CVE-2026-0003, CVE-2026-0004 and 2 more. Globex flaw 6 "
         "exploited"},
    };
    for (const auto& c : cases) {
        std::vector<RawItem> items;
        for (int n = 1; n <= c.count; ++n) {
            // Ages of 9h, 8h and so on down make item n newer as n grows, so the last item's title
            // ends each summary.
            items.push_back(kevItem(n, std::chrono::hours(10 - n))); // the last is the newest
        }
        const auto events = run(items);
        ASSERT_EQ(ids(events), (std::vector<std::string>{"vulns:globex:exploited"})) << c.count;
        EXPECT_EQ(events[0].headline, c.headline);
        EXPECT_EQ(events[0].summary, c.summary);
    }

    // Neither item is known-exploited. The known vendor named in both titles gives the ":vuln"
    // family, and the headline uses the entity's full name.
    RawItem critical = raw("c1", "Critical flaw in Globex Systems router", SourceTier::press, 1h,
                           {{"cve", "CVE-2026-0100"}});
    RawItem other = raw("c2", "Globex Systems critical flaw", SourceTier::press, 2h,
                        {{"cve", "CVE-2026-0099"}});
    // This item's own summary is ignored. The family summary is built from the sorted CVEs, 0099
    // before 0100, and the newest title.
    other.summary = "Details inside.";
    const auto vulns = run({critical, other});
    ASSERT_EQ(ids(vulns), (std::vector<std::string>{"vulns:globex:vuln"}));
    EXPECT_EQ(vulns[0].headline, "2 critical Globex Systems vulnerabilities");
    EXPECT_EQ(vulns[0].summary,
              "CVE-2026-0099, CVE-2026-0100. Critical flaw in Globex Systems router");

    // The vendor as the catalogue writes it, or the product's name without its note.
    const auto named =
        run({raw("p1", "Flaw 1 exploited", SourceTier::official, 2h,
                 {{"kev", "1"}, {"vendor", " Palo Alto Networks"}, {"cve", "CVE-2026-1"}}),
             raw("p2", "Flaw 2 exploited", SourceTier::official, 1h,
                 {{"kev", "1"}, {"vendor", "Palo Alto Networks"}, {"cve", "CVE-2026-2"}})});
    // The leading space in the first vendor value is trimmed, both values join one family, and the
    // key uses only the first word, "palo".
    ASSERT_EQ(ids(named), (std::vector<std::string>{"vulns:palo:exploited"}));
    EXPECT_EQ(named[0].headline, "2 actively exploited Palo Alto Networks vulnerabilities");
    // The vendor's own casing, as one of its items writes it.
    const auto cased = run({raw("w1", "Flaw 1 exploited in WordPress", SourceTier::official, 2h,
                                {{"kev", "1"}, {"vendor", "Wordpress"}, {"cve", "CVE-2026-3"}}),
                            raw("w2", "Flaw 2 exploited", SourceTier::official, 1h,
                                {{"kev", "1"}, {"vendor", "Wordpress"}, {"cve", "CVE-2026-4"}})});
    ASSERT_EQ(cased.size(), 1u);
    EXPECT_EQ(cased[0].headline, "2 actively exploited WordPress vulnerabilities");
    // No vendor is named, so the widely deployed product supplies both the key "vpn" and the
    // headline name "VPN gateways".
    const auto product =
        run({raw("v1", "Critical flaw in VPN CVE-2026-1111", SourceTier::press, 2h),
             raw("v2", "Critical flaw in VPN CVE-2026-1112", SourceTier::press, 1h)});
    ASSERT_EQ(ids(product), (std::vector<std::string>{"vulns:vpn:vuln"}));
    EXPECT_EQ(product[0].headline, "2 critical VPN gateways vulnerabilities");
}

TEST_F(PipelineTest, summaryFallsBackToTheOldestItemWithOne) {
    RawItem oldest = raw("a", "Acme Bank ransomware", SourceTier::press, 5h);
    oldest.summary = "First summary.";
    RawItem middle = raw("b", "Acme Bank ransomware too", SourceTier::press, 3h);
    middle.summary = "Second summary.";
    const RawItem newest = raw("c", "Acme Bank ransomware latest", SourceTier::press, 1h);
    // Passed newest first on purpose: grouping still orders sources by date. The newest item has
    // an empty summary, so the summary falls back to the oldest item that has one.
    const auto events = run({newest, middle, oldest});
    EXPECT_EQ(events[0].headline, "Acme Bank ransomware latest");
    EXPECT_EQ(events[0].summary, "First summary.");
}

TEST_F(PipelineTest, knownIncidentsThatWereNotRebuilt) {
    // Its only item is 60h old, beyond the 48-hour window, so no group can rebuild this incident.
    const CyberEvent gone = knownIncident(
        "gone", {raw("x", "Acme Bank ransomware", SourceTier::press, 60h)}, Severity::high);
    const CyberEvent manual = knownIncident("manual", {}, Severity::medium);
    // Without rescoring, incidents that no group rebuilt are kept unchanged, and the duplicate
    // "manual" appears once.
    const auto kept = run({}, {gone, manual, manual}, false);
    ASSERT_EQ(ids(kept), (std::vector<std::string>{"gone", "manual"}));
    EXPECT_EQ(kept[0], gone);
    // With rescoring, the incident whose items all fell out is dropped, while the one with no
    // sources survives.
    const auto rescored = run({}, {gone, manual}, true);
    EXPECT_EQ(ids(rescored), (std::vector<std::string>{"manual"}));

    // A new group whose key is a known incident's id continues that incident.
    const CyberEvent earlier =
        knownIncident("ent:acme bank", {raw("x", "Acme Bank ransomware", SourceTier::press, 60h)},
                      Severity::high);
    // The earlier incident shares no item with the new one. It continues only because the group's
    // key equals its id, and it keeps its firstSeen and dismissal.
    const auto continued = run({raw("y", "Acme Bank ransomware again")}, {earlier}, true);
    ASSERT_EQ(ids(continued), (std::vector<std::string>{"ent:acme bank"}));
    EXPECT_EQ(itemIDs(continued[0]), (std::vector<std::string>{"y"}));
    EXPECT_EQ(continued[0].firstSeen, earlier.firstSeen);
    EXPECT_TRUE(continued[0].dismissed);
}

// Two groups that both hold items of one known incident: the stronger keeps it, the other
// becomes an incident under its own key that keeps the known incident's state, so a dismissed
// incident never comes back and nothing is announced again.
TEST_F(PipelineTest, twoGroupsContinuingOneIncident) {
    // These scores decide which group keeps the known id: the bank group outscores the CVE group.
    const RawItem bank = raw("a", "Acme Bank ransomware", SourceTier::press, 1h);        // 77.35
    const RawItem flaw = raw("b", "Critical flaw CVE-2026-5555", SourceTier::press, 2h); // 38.25
    const CyberEvent known = knownIncident("k", {bank, flaw}, Severity::high);

    const auto expectKnownState = [&](const CyberEvent& e, const std::string& name) {
        EXPECT_EQ(e.firstSeen, known.firstSeen) << name;
        EXPECT_TRUE(e.dismissed) << name;
        EXPECT_EQ(e.dismissedAt, known.dismissedAt) << name;
        EXPECT_EQ(e.lastReminderAt, known.lastReminderAt) << name;
        EXPECT_TRUE(e.notified) << name;
        EXPECT_EQ(e.notifiedSeverity, Severity::high) << name;
    };
    // Both input orders must give the same split, so the outcome depends on score, not on
    // position.
    for (const auto& order : {std::vector<RawItem>{bank, flaw}, std::vector<RawItem>{flaw, bank}}) {
        const auto events = run(order, {known});
        ASSERT_EQ(ids(events), (std::vector<std::string>{"cve:CVE-2026-5555", "k"}));
        EXPECT_EQ(itemIDs(events[1]), (std::vector<std::string>{"a"}));
        expectKnownState(events[1], "kept");
        EXPECT_EQ(itemIDs(events[0]), (std::vector<std::string>{"b"}));
        expectKnownState(events[0], "split");

        // The next scan continues both under their ids.
        const auto again = run(order, events);
        EXPECT_EQ(ids(again), ids(events));
        expectKnownState(again[0], "split, next scan");
    }

    // Equal totals: the later group keeps the id.
    const RawItem other = raw("c", "Northwind Bank ransomware", SourceTier::press, 1h);
    const auto tied = run({bank, other}, {knownIncident("k", {bank, other}, Severity::high)});
    ASSERT_EQ(ids(tied), (std::vector<std::string>{"ent:acme bank", "k"}));
    EXPECT_EQ(itemIDs(tied[1]), (std::vector<std::string>{"c"}));
    EXPECT_TRUE(tied[0].dismissed);

    // The weaker group's own key is the known id: it keeps it, and the stronger one moves to its
    // own key instead of one of them vanishing.
    const RawItem weak = raw("d", "Acme Bank phishing", SourceTier::press, 1h); // 59.5
    const auto honoured =
        run({weak, other}, {knownIncident("ent:acme bank", {weak, other}, Severity::high)});
    ASSERT_EQ(ids(honoured), (std::vector<std::string>{"ent:acme bank", "ent:northwind bank"}));
    EXPECT_EQ(itemIDs(honoured[0]), (std::vector<std::string>{"d"}));
    EXPECT_EQ(itemIDs(honoured[1]), (std::vector<std::string>{"c"}));
    EXPECT_TRUE(honoured[1].dismissed);
    EXPECT_EQ(honoured[1].firstSeen, now - 20h);

    // A split group whose own key names another known incident continues that one.
    CyberEvent elsewhere = knownIncident("cve:CVE-2026-5555", {}, Severity::medium);
    elsewhere.firstSeen = now - 50h;
    elsewhere.dismissed = false;
    // The split CVE group's key names the other known incident, so it takes that incident's
    // firstSeen and undismissed state rather than those of "k".
    const auto continued = run({bank, flaw}, {known, elsewhere});
    ASSERT_EQ(ids(continued), (std::vector<std::string>{"cve:CVE-2026-5555", "k"}));
    EXPECT_EQ(continued[0].firstSeen, now - 50h);
    EXPECT_FALSE(continued[0].dismissed);
}

// A realistic window: every item lands in at most one incident, and a second scan over the
// same window continues every incident under its id.
TEST_F(PipelineTest, generatedWindowKeepsIncidentsApartAndStable) {
    // The generator's entities are added on top of the test entities so that its items can match
    // named organisations.
    EntityDB entities = testEntities();
    for (const auto& definition : test::ItemGenerator::entities()) {
        entities.add(definition.entity, definition.aliases, definition.csAliases);
    }
    const Pipeline generated(std::make_shared<const ScoringEngine>(testRules(), entities));
    // A fixed seed keeps the 3000-item window the same on every run.
    const auto items = test::ItemGenerator(5).items(3000, now);
    Settings settings;
    settings.homeCountry = "AU";

    const auto first = generated.process(items, {}, settings, now, false).events;
    // The lower bounds on incidents and multi-item groups guard against a window that trivially
    // passes the disjointness checks.
    ASSERT_GT(first.size(), 20u);
    std::set<std::string> incidentIDs;
    std::set<std::string> itemIDs;
    size_t grouped = 0;
    for (const auto& event : first) {
        EXPECT_TRUE(incidentIDs.insert(event.id).second) << event.id;
        for (const auto& item : event.sources) {
            EXPECT_TRUE(itemIDs.insert(item.id).second) << item.id;
        }
        EXPECT_TRUE(std::is_sorted(
            event.sources.begin(), event.sources.end(),
            [](const RawItem& a, const RawItem& b) { return a.published < b.published; }));
        grouped += event.sources.size() > 1 ? 1 : 0;
    }
    EXPECT_GT(grouped, 10u);

    // The second scan rescores everything with the first scan's incidents as known, and every
    // first-scan id must reappear with an unchanged firstSeen.
    const auto second = generated.process(items, first, settings, now, true).events;
    std::map<std::string, TimePoint> firstSeen;
    for (const auto& event : second) {
        firstSeen[event.id] = event.firstSeen;
    }
    for (const auto& event : first) {
        ASSERT_EQ(firstSeen.count(event.id), 1u) << event.id;
        EXPECT_EQ(firstSeen[event.id], event.firstSeen) << event.id;
    }
}

// Scoring and grouping held fixed: a generated window, scanned twice, gives the incidents recorded
// in the fixture, one JSON line each, without its link and with its sources as ids.
// KORVANE_WRITE_GOLDEN=1 rewrites the fixture after a deliberate change.
TEST(PipelineGoldenTest, aGeneratedWindowScoresAsRecorded) {
    // Only generated entities are used here, with rules loaded from the bench fixture, so the
    // recorded output depends on those two files and the seed.
    EntityDB entities;
    for (const auto& definition : test::ItemGenerator::entities()) {
        entities.add(definition.entity, definition.aliases, definition.csAliases);
    }
    const Rules rules =
        Rules::fromJson(Json::parse(test::readFile(test::fixture("bench/rules.json"))));
    const Pipeline pipeline(std::make_shared<const ScoringEngine>(rules, entities));
    const auto items = test::ItemGenerator(11).items(800, now);
    Settings settings;
    settings.homeCountry = "AU";
    settings.alsoWatch = {"GB"};

    // The first scan runs seven hours earlier, so the second exercises carried-over state at a
    // later clock as well as fresh scoring.
    const auto first = pipeline.process(items, {}, settings, now - 7h, false).events;
    auto events = pipeline.process(items, first, settings, now, false).events;
    std::sort(events.begin(), events.end(),
              [](const CyberEvent& a, const CyberEvent& b) { return a.id < b.id; });
    std::string lines;
    for (const auto& event : events) {
        Json json = RecordJson::toJson(event);
        // The link is removed and sources reduced to ids, so each line holds only the fields
        // compared against the fixture.
        json.erase("url");
        json["sources"] = Json::array();
        for (const auto& item : event.sources) {
            json["sources"].push_back(item.id);
        }
        lines += json.dump() + "\n";
    }

    const auto golden = test::fixture("pipeline/generated-window.jsonl");
    if (std::getenv("KORVANE_WRITE_GOLDEN") != nullptr) {
        // After rewriting, the comparison below passes against the file just written.
        std::ofstream(golden, std::ios::binary) << lines;
    }
    EXPECT_EQ(lines, test::readFile(golden));
}
