/*
 * Runs the score command in-process on item files, standard input and existing-incident files, and
 * checks its text report, JSON output and error messages. The fixture points at a fixture bundle,
 * writes a home country of AU into the data folder's settings and fixes the clock at 08:15 on the
 * day the test items are dated. run() prepends "score" and feeds optional standard input;
 * runJson() adds --json and parses the incidents, failing the test on a non-zero status. The three
 * shared items are scored under the bundle's rules into the scores the tests expect.
 */
#include "Cli.hpp"

#include "TestSupport.hpp"
#include "model/RecordJson.hpp"
#include "runtime/Clock.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <sstream>
#include <streambuf>

using namespace korvane;
using korvane::test::TempDir;

namespace {

// Every item shares the same source id, name and URL and is dated on 2026-03-01 at the given hour,
// differing only in id, title, tier and metadata.
RawItem item(std::string id, std::string title, SourceTier tier, int hour, Meta meta = {}) {
    return RawItem{std::move(id),
                   "wire",
                   "Wire",
                   tier,
                   std::move(title),
                   "",
                   "https://example.com",
                   utcTime(2026, 3, 1, hour),
                   std::move(meta)};
}

// Three incidents: a High ransomware attack, a claimed breach that a floor raises and the claim
// cap lowers, and a Medium phishing campaign in a country far from home.
const std::vector<RawItem> items = {
    item("a", "Acme Bank hit by ransomware", SourceTier::press, 7),
    item("b", "Northwind Bank data breach exposes customer records", SourceTier::social, 6,
         {{"claimed", "1"}}),
    item("c", "Thames Bank phishing", SourceTier::press, 5),
};

struct Output {
    int status = 0;
    std::string out;
    std::string err;
};

class ScoreCommandTest : public ::testing::Test {
protected:
    TempDir data;
    Composition::Environment environment{data.path().string(), std::nullopt,
                                         test::fixture("score/Korvane_KorvaneCore.bundle").string(),
                                         ""};
    ManualClock clock{utcTime(2026, 3, 1, 8, 15)};

    // Home country AU is what makes two of the items count as home country and get region ×1.40.
    void SetUp() override { data.write("Korvane/settings.json", R"({"homeCountry": "AU"})"); }

    std::string itemsFile(const std::vector<RawItem>& list = items) const {
        // Each call overwrites items.json in the data folder and returns its path.
        return data.write("items.json", RecordJson::toJson(list).dump()).string();
    }

    Output run(std::vector<std::string> args, const std::string& input = "") const {
        std::ostringstream out;
        std::ostringstream err;
        std::istringstream in(input);
        CliContext context{out, err, clock};
        context.in = &in;
        context.environment = environment;
        args.insert(args.begin(), "score");
        const int status = runCli(args, context);
        return {status, out.str(), err.str()};
    }

    std::vector<CyberEvent> runJson(std::vector<std::string> args) const {
        args.push_back("--json");
        const Output result = run(args);
        EXPECT_EQ(result.status, 0) << result.err;
        return RecordJson::eventsFromJson(Json::parse(result.out));
    }
};

} // namespace

TEST_F(ScoreCommandTest, printsEveryIncidentWithItsScoreDetailsHighestFirst) {
    const Output result = run({itemsFile()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // Worked from the numbers below: Northwind is (40+25)×0.70×1.40 = 63.7, raised to 80 by the
    // floor and capped at 79.9 by the claim rule, so it prints as 80 yet stays High; Acme is
    // 65×0.85×1.40 = 77.35 and Thames 55×0.85×1.00 = 46.75, ordered highest first.
    EXPECT_EQ(result.out, R"(High 80  Northwind Bank data breach exposes customer records
  ent:northwind bank · 1 source
  Data breach · Northwind Bank (bank) · home country · floor: Bank breach at home → Critical · Claim only (max High)
    Event: Data breach             +40
    Victim: Northwind Bank (bank)  +25
    Confirmation ×0.70, region ×1.40
    Raised to 80: Bank breach at home
    Capped at 79.9: Claim only
    Total 79.9
    Medium from 35 · High from 60 · Critical from 80

High 77  Acme Bank hit by ransomware
  ent:acme bank · 1 source
  Ransomware · Acme Bank (bank) · home country
    Event: Ransomware         +40
    Victim: Acme Bank (bank)  +25
    Confirmation ×0.85, region ×1.40
    Total 77.3
    Medium from 35 · High from 60 · Critical from 80

Medium 47  Thames Bank phishing
  ent:thames bank · 1 source
  Phishing · Thames Bank (bank)
    Event: Phishing             +30
    Victim: Thames Bank (bank)  +25
    Confirmation ×0.85, region ×1.00
    Total 46.8
    Medium from 35 · High from 60 · Critical from 80
)");
}

TEST_F(ScoreCommandTest, readsStandardInputAndOverridesCountries) {
    // "-" reads the items from standard input; the watch list is comma separated with spaces
    // around entries.
    const Output result =
        run({"-", "--json", "--home", "NZ", "--watch", "GB, US"}, RecordJson::toJson(items).dump());
    ASSERT_EQ(result.status, 0) << result.err;
    const auto events = RecordJson::eventsFromJson(Json::parse(result.out));
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].id, "ent:thames bank"); // watched now: 46.75 x 1.4
    EXPECT_NE(events[0].breakdown.whyLine.find("watched country"), std::string::npos);
    EXPECT_EQ(events[1].breakdown.geoMultiplier, 1.15); // AU is near NZ
}

TEST_F(ScoreCommandTest, nowPinsTheAgeWindowAndStaleNews) {
    // The --now time replaces the clock's 08:15, and a new incident's firstSeen is that time.
    const auto fresh = runJson({itemsFile(), "--now", "2026-03-01T09:00:00Z"});
    ASSERT_EQ(fresh.size(), 3u);
    EXPECT_EQ(fresh[1].firstSeen, utcTime(2026, 3, 1, 9));
    EXPECT_FALSE(fresh[1].notified);
    const auto stale = runJson({itemsFile(), "--now", "2026-03-01T14:00:00Z"});
    EXPECT_TRUE(stale[1].notified); // seven hours old and not Critical
    // Four days later no item falls inside the age window, so nothing is returned.
    EXPECT_TRUE(runJson({itemsFile(), "--now", "2026-03-05T00:00:00Z"}).empty());
}

TEST_F(ScoreCommandTest, existingIncidentsCarryOver) {
    CyberEvent known;
    known.id = "incident-1";
    known.headline = "Acme Bank ransomware";
    known.sources = {items[0]};
    known.firstSeen = utcTime(2026, 3, 1, 7, 30);
    known.lastUpdated = known.raisedAt = known.firstSeen;
    known.breakdown.severity = Severity::high;
    known.dismissed = true;
    CyberEvent gone = known;
    gone.id = "incident-0";
    // This incident's only source is an item none of the new items match.
    gone.sources = {item("z", "Old news", SourceTier::press, 1)};

    // As an events file: {"events": [...]}.
    const Json file{{"events", RecordJson::toJson(std::vector<CyberEvent>{known, gone})},
                    {"raw", Json::array()}};
    const std::string existing = data.write("events.json", file.dump()).string();
    // Three rebuilt incidents plus the unmatched one give four; the matched incident keeps its id,
    // first-seen time and dismissal.
    const auto events = runJson({itemsFile(), "--existing", existing});
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[1].id, "incident-1");
    EXPECT_EQ(events[1].firstSeen, known.firstSeen);
    EXPECT_TRUE(events[1].dismissed);
    EXPECT_EQ(events[3].id, "incident-0"); // not rebuilt, carried over unchanged

    // As a plain array, with --rescore-all.
    const std::string array =
        data.write("known.json", RecordJson::toJson(std::vector<CyberEvent>{known, gone}).dump())
            .string();
    // With --rescore-all the unmatched incident is not carried over, leaving only the three built
    // from items.
    const auto rescored = runJson({itemsFile(), "--existing", array, "--rescore-all"});
    ASSERT_EQ(rescored.size(), 3u);
    EXPECT_EQ(rescored[1].id, "incident-1");
}

TEST_F(ScoreCommandTest, badInputIsNamedOnStandardError) {
    Json missingTier = RecordJson::toJson(items);
    missingTier[2].erase("tier");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string expected;
        // Most failures exit with 1; a bad option value such as --now exits with 2.
        int status = 1;
    };
    const std::vector<Case> cases = {
        {"not JSON",
         {data.write("bad.json", "[\n  {\"title\": x}").string()},
         "bad.json: not valid JSON, the error is at line 2, column 13\n"},
        {"empty",
         {data.write("empty.json", " \n").string()},
         "empty.json: not valid JSON: it is empty\n"},
        {"missing key",
         {data.write("m.json", missingTier.dump()).string()},
         "items[2]: missing key \"tier\""},
        {"not a list", {data.write("o.json", "{}").string()}, "\"items\" must be an array"},
        {"missing file", {(data.path() / "nothing.json").string()}, "cannot read the file"},
        {"bad time", {itemsFile(), "--now", "yesterday"}, "--now: expected a UTC time", 2},
        {"bad known incidents",
         {itemsFile(), "--existing", data.write("e.json", R"({"raw": []})").string()},
         "expected an array of incidents or an object with \"events\""},
        {"known incident without a field",
         {itemsFile(), "--existing", data.write("f.json", R"([{"id": "x"}])").string()},
         "events[0]: missing key \"headline\""},
    };
    for (const auto& c : cases) {
        const Output result = run(c.args);
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_EQ(result.out, "") << c.name;
        // No raw JSON library exception text may reach the user; each case is matched by a
        // substring of its message.
        EXPECT_EQ(result.err.find("json.exception"), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(c.expected), std::string::npos) << c.name << ": " << result.err;
    }
}

TEST_F(ScoreCommandTest, anEndlessStandardInputStopsAtTheLimitWithAMessage) {
    // What `yes | korvane score -` would send.
    class Endless : public std::streambuf {
        char m_chunk[1 << 16];

    protected:
        int_type underflow() override {
            std::fill(std::begin(m_chunk), std::end(m_chunk), '[');
            setg(m_chunk, m_chunk, std::end(m_chunk));
            return traits_type::to_int_type('[');
        }
    } endless;
    std::istream in(&endless);
    std::ostringstream out;
    std::ostringstream err;
    CliContext context{out, err, clock};
    context.in = &in;
    // The command stops at its 64 MiB reading limit instead of reading forever, and writes nothing
    // on standard output.
    EXPECT_EQ(runCli({"score", "-"}, context), 1);
    EXPECT_EQ(err.str(), "korvane score: standard input: more than 64 MiB, the most it reads\n");
    EXPECT_EQ(out.str(), "");
}

TEST_F(ScoreCommandTest, anInvalidRuleSetStopsWithItsFixedMessage) {
    const auto broken =
        data.write("broken/Korvane_KorvaneCore.bundle/Resources/config/rules.json", "{}");
    // Three steps up from rules.json, through config and Resources, is the bundle folder itself.
    environment.bundle = broken.parent_path().parent_path().parent_path().string();
    const Output result = run({itemsFile()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Korvane: rules.json missing or invalid in resource bundle\n");
}
