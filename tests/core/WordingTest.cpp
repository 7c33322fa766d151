// What item analysis reads from real wording (English, Dutch and German sentences as the feeds
// publish them), through the shipped rule set and entity lists.
#include "TestSupport.hpp"

#include "pipeline/Pipeline.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

// Fixed instant from which every test item is dated and at which the pipeline runs, so results do
// not depend on the real clock.
const TimePoint now = utcTime(2026, 11, 20, 9);

// Builds a press item from a wire source dated two hours before now. The static counter gives
// every item a distinct id and URL across all tests in the binary. deriveFacts runs last so that
// it sees the title, summary and meta.
RawItem news(std::string title, std::string summary = "", Meta meta = {}) {
    static int count = 0;
    RawItem i;
    i.id = "wording-" + std::to_string(++count);
    i.sourceID = "wire";
    i.sourceName = "Wire";
    i.tier = SourceTier::press;
    i.title = std::move(title);
    i.summary = std::move(summary);
    i.url = "https://example.com/" + i.id;
    i.published = now - 2h;
    i.meta = std::move(meta);
    i.deriveFacts();
    return i;
}

bool has(const std::set<std::string>& types, const char* id) {
    return types.count(id) > 0;
}

// Loads the shipped rule set and entity lists from the source bundle. The engine is held in a
// shared pointer so the pipeline test can run on the same one.
class WordingTest : public ::testing::Test {
protected:
    const std::filesystem::path bundle = KORVANE_SOURCE_BUNDLE;
    std::shared_ptr<const ScoringEngine> engine = std::make_shared<const ScoringEngine>(
        Rules::loadBundled(bundle), EntityDB::loadBundled(bundle));

    ItemAnalysis analyze(const RawItem& item) const { return engine->analyze(item); }
};

} // namespace

// Negated exploitation, in each of the three languages, must yield zero_day_exploited in neither
// title nor summary; the Citrix title is the positive control showing the type is still found when
// nothing negates it.
TEST_F(WordingTest, negatedExploitationIsNoExploitation) {
    const std::vector<RawItem> negated = {
        news("Fortinet patches critical FortiWeb flaw, no evidence of exploitation"),
        news("Ivanti fixes Connect Secure bugs", "The flaws have not been exploited in attacks."),
        news("Kwetsbaarheden verholpen in Oracle E-Business Suite",
             "Oracle heeft 71 kwetsbaarheden verholpen in Oracle E-Business Suite, waarvan er 19 "
             "zonder authenticatie op afstand via het netwerk kunnen worden misbruikt."),
        news("Sicherheitslücke in Exchange geschlossen",
             "Die Lücke wurde nach Angaben des Herstellers nicht ausgenutzt."),
    };
    for (const auto& item : negated) {
        const ItemAnalysis a = analyze(item);
        EXPECT_FALSE(has(a.titleTypes, "zero_day_exploited") ||
                     has(a.summaryTypes, "zero_day_exploited"))
            << item.title;
    }
    const ItemAnalysis exploited = analyze(news("Citrix flaw exploited in attacks on NetScaler"));
    EXPECT_TRUE(has(exploited.titleTypes, "zero_day_exploited"));
}

// Each title must still count as a cyberattack and must not be hedged: a denial that data was
// taken is not a denial of the attack.
TEST_F(WordingTest, negatedDataTheftIsNoBreachButStillAnAttack) {
    const std::vector<RawItem> negated = {
        news("Telstra says no customer data was accessed in cyberattack"),
        news("Cyberaanval op gemeente, geen persoonsgegevens buitgemaakt"),
        news("Hackerangriff auf Stadtwerke: keine Kundendaten gestohlen"),
    };
    for (const auto& item : negated) {
        const ItemAnalysis a = analyze(item);
        EXPECT_FALSE(has(a.titleTypes, "data_breach")) << item.title;
        EXPECT_TRUE(has(a.titleTypes, "cyberattack")) << item.title;
        EXPECT_FALSE(a.hedged) << item.title;
    }
}

// Denials and "not affected" wording must set hedged; the last title, a plain report of a breach,
// must leave it unset.
TEST_F(WordingTest, denialsAndUnaffectedProductsHedgeTheTitle) {
    for (const char* title :
         {"Eneco denies its customer database was hacked",
          "Okta says its customers are not affected by the breach",
          "Eneco ontkent hack van klantendatabase", "Stadtwerke dementiert Datenleck"}) {
        EXPECT_TRUE(analyze(news(title)).hedged) << title;
    }
    EXPECT_FALSE(
        analyze(news("Suspected Russian hackers breach Dutch prosecution service")).hedged);
}

// Attacker nationality must never become the country: the German hospital and the Australian telco
// give DE and AU, while the other two cases expect no country at all.
TEST_F(WordingTest, placesTheVictimNotTheAttacker) {
    struct Case {
        const char* title;
        const char* summary;
        std::optional<std::string> country;
    };
    for (const auto& c : std::vector<Case>{
             {"Russian hackers hit German hospital", "", "DE"},
             {"Pro-Russian hacktivists knock Danish sites offline", "", std::nullopt},
             {"Warlock ransomware hits SharePoint servers",
              "A China-based hacking group is deploying Warlock ransomware.", std::nullopt},
             {"Chinese state hackers breached Australian telco", "", "AU"}}) {
        EXPECT_EQ(analyze(news(c.title, c.summary)).country, c.country) << c.title;
    }
}

// A year in the summary and a 300-digit count followed by "billion" must not be quoted as a record
// count in the why-line.
TEST_F(WordingTest, yearsAndOverflowingCountsAreNoRecords) {
    const Pipeline pipeline(engine);
    Settings settings;
    settings.homeCountry = "AU";
    // Processes the one item on its own and returns the first event's why-line, or "(none)" when
    // no event comes out.
    const auto whyOf = [&](const RawItem& item) {
        const auto events = pipeline.process({item}, {}, settings, now, false).events;
        return events.empty() ? std::string("(none)") : events.front().breakdown.whyLine;
    };
    const std::string year =
        whyOf(news("Acme Bank data breach", "In 2026 users were told to reset passwords."));
    EXPECT_EQ(year.find("records"), std::string::npos) << year;
    const std::string huge = whyOf(
        news("Acme Bank data breach", std::string(300, '9') + " billion records were stolen."));
    EXPECT_EQ(huge.find("records"), std::string::npos) << huge;
}

// Each description follows the product name in a KEV-listed official item. Only remote code
// execution or an unauthenticated remote privilege gain is expected to be unconditional. Local
// access, needing an account, a memory read, crafted files and forgery are not.
TEST_F(WordingTest, exploitedFlawsLimitedByTheirWording) {
    struct Case {
        const char* description;
        bool unconditional;
    };
    for (const auto& c : std::vector<Case>{
             {"contains a stack-based buffer overflow that could allow a threat actor to achieve "
              "remote code execution.",
              true},
             {"contains an authentication bypass that allows an unauthenticated, remote attacker "
              "to obtain administrative privileges.",
              true},
             {"allows a local attacker with low-level privileges to escalate privileges.", false},
             {"could allow an attacker with a FortiCloud account to log into other devices.",
              false},
             {"may allow a read of uninitialized heap memory by an unauthenticated client.", false},
             {"could allow an attacker to execute arbitrary code by crafting malicious archive "
              "files.",
              false},
             {"contains multiple cross-site forgery vulnerabilities that allow remote attackers to "
              "execute arbitrary commands.",
              false}}) {
        RawItem item =
            news("CISA adds Acme Gateway CVE-2026-1 to Known Exploited Vulnerabilities",
                 std::string("Acme Gateway ") + c.description, {{"kev", "1"}, {"official", "1"}});
        EXPECT_EQ(analyze(item).kevUnconditional, c.unconditional) << c.description;
    }
    // An old flaw newly listed is no emergency, whatever its wording.
    const auto listed = [&](const std::string& cve) {
        return news("CISA adds Acme Gateway " + cve + " to Known Exploited Vulnerabilities",
                    "Acme Gateway allows remote attackers to execute arbitrary commands.",
                    {{"kev", "1"}, {"official", "1"}, {"cve", cve}});
    };
    EXPECT_FALSE(analyze(listed("CVE-2008-4128")).kevUnconditional);
    EXPECT_TRUE(analyze(listed("CVE-2025-4128")).kevUnconditional);
}
