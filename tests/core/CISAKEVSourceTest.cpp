/*
 * Feeds the CISA Known Exploited Vulnerabilities source canned JSON from a local test server and
 * checks the items it builds. The checks cover which entries fall inside the two-week window
 * before the clock and how titles, summaries, links and meta are formed. They also cover how
 * malformed or failed responses are reported. The SourceTest base supplies the server endpoints, a
 * settable clock, and the fetch and failure helpers that run the source against whatever answer
 * was set for the path.
 */
#include "ingestion/sources/CISAKEVSource.hpp"

#include "SourceTestSupport.hpp"

#include <set>

using namespace korvane;
using korvane::test::idsOf;

namespace {

// The source requests this path on the test server, so every answer call must use it for the
// canned body to be served.
const std::string path = "/sites/default/files/feeds/known_exploited_vulnerabilities.json";

class CISAKEVSourceTest : public test::SourceTest {
protected:
    CISAKEVSource source{endpoints()};
};

} // namespace

TEST_F(CISAKEVSourceTest, keepsTwoWeeksOfWellFormedEntriesAsItems) {
    answer(path, document("kev/EntriesAroundTheWindow.json"));
    const auto items = fetch(source);

    // 13 days and exactly 14 days are inside, 15 days is not; entries without a string id or a
    // strict calendar date are skipped.
    EXPECT_EQ(idsOf(items),
              (std::vector<std::string>{"cisa-kev:CVE-2026-1001", "cisa-kev:CVE-2026-1002",
                                        "cisa-kev:CVE-2026-1010"}));
    // The size check guards the index reads below.
    ASSERT_EQ(items.size(), 3u);
    const RawItem expected{
        .id = "cisa-kev:CVE-2026-1001",
        .sourceID = "cisa-kev",
        .sourceName = "CISA KEV",
        .tier = SourceTier::official,
        .title = "CISA adds Acme Gateway CVE-2026-1001 to Known Exploited Vulnerabilities",
        .summary =
            "Acme Gateway contains a path traversal that lets an attacker read files & keys.",
        .url = server.origin() + "/vuln/detail/CVE-2026-1001",
        .published = utcTime(2026, 7, 10),
        .meta = {{"kev", "1"},
                 {"cve", "CVE-2026-1001"},
                 {"vendor", "Acme"},
                 {"product", "Gateway"},
                 {"official", "1"},
                 {"ransomwareCampaign", "1"}},
    };
    // Meta holds only strings, so the flags appear as "1", and the CVE id and vendor and product
    // names are copied in as well.
    EXPECT_EQ(items[0], expected);

    // A product named with its vendor's name does not repeat it, and keeps the vendor's casing.
    EXPECT_EQ(items[1].title,
              "CISA adds DD-WRT Router CVE-2026-1002 to Known Exploited Vulnerabilities");
    // No vendor and no short description: two blanks in the title, the name as summary.
    EXPECT_EQ(items[2].title, "CISA adds  Portal CVE-2026-1010 to Known Exploited Vulnerabilities");
    EXPECT_EQ(items[2].summary, "Portal Missing Authentication Vulnerability");
    // A missing vendor is stored as an empty string rather than left out, so at() finds it and
    // does not throw.
    EXPECT_EQ(items[2].meta.at("vendor"), "");

    EXPECT_TRUE(items[0].facts.kev && items[0].facts.official);
    // Only "Known" ransomware use is a fact; "Unknown" and the rest are not.
    EXPECT_TRUE(items[0].facts.ransomwareCampaign);
    EXPECT_FALSE(items[1].facts.ransomwareCampaign || items[2].facts.ransomwareCampaign);
    test::expectFactsAsReadBack(items);
}

TEST_F(CISAKEVSourceTest, aDateTheClockCannotHoldIsSkippedLikeAnUnreadableOne) {
    answer(path, document("kev/DateAddedBeyondTheClockRange.json"));
    // Only the entry whose date fits the clock survives; the out-of-range date drops that entry
    // without failing the whole fetch.
    EXPECT_EQ(idsOf(fetch(source)), (std::vector<std::string>{"cisa-kev:CVE-2026-2004"}));
}

TEST_F(CISAKEVSourceTest, documentsOfAnotherShapeFailReadably) {
    struct Case {
        std::string body;
        std::string expected;
    };
    // Any shape other than an object holding a vulnerabilities array of objects gives the same
    // message. Truncated JSON is reported with the host instead.
    const std::vector<Case> cases = {
        {R"([])", "Unexpected KEV response"},
        {R"({"title": "x"})", "Unexpected KEV response"},
        {R"({"vulnerabilities": {"cveID": "CVE-2026-1"}})", "Unexpected KEV response"},
        {R"({"vulnerabilities": [{"cveID": "CVE-2026-1"}, "CVE-2026-2"]})",
         "Unexpected KEV response"},
        {R"({"vulnerabilities": [)", "Incomplete JSON document from 127.0.0.1"},
    };
    for (const auto& c : cases) {
        answer(path, c.body);
        EXPECT_EQ(failure(source), c.expected) << c.body;
    }
    // A 503 with an empty body is reported by its status and host, not as bad JSON.
    answer(path, "", 503);
    EXPECT_EQ(failure(source), "HTTP 503 from 127.0.0.1");
}

TEST_F(CISAKEVSourceTest, realCatalogueYieldsTheFortnightsEntries) {
    const auto file = test::corpusFile("kev/kev_2026-07-23.json");
    if (!file) {
        GTEST_SKIP() << "corpus document kev/kev_2026-07-23.json not present";
    }
    answer(path, test::readFile(*file));
    // Fixing the clock fixes the end of the window, so the count of 18 is repeatable.
    clock.set(utcTime(2026, 7, 23, 16, 21, 10)); // the catalogue's dateReleased
    const auto items = fetch(source);

    // The 18 entries added from 2026-07-09 on, newest first as the catalogue lists them.
    ASSERT_EQ(items.size(), 18u);
    EXPECT_EQ(items.front().id, "cisa-kev:CVE-2026-16232");
    std::set<std::string> ids;
    for (const RawItem& item : items) {
        EXPECT_TRUE(ids.insert(item.id).second) << item.id;
        const std::string& cve = item.meta.at("cve");
        EXPECT_TRUE(cve.starts_with("CVE-")) << cve;
        EXPECT_EQ(item.id, "cisa-kev:" + cve);
        const std::string& vendor = item.meta.at("vendor");
        const std::string& product = item.meta.at("product");
        // The title joins vendor and product with a blank, or uses the product alone when the two
        // are equal.
        EXPECT_EQ(item.title, "CISA adds " +
                                  (product == vendor ? product : vendor + " " + product) + " " +
                                  cve + " to Known Exploited Vulnerabilities");
        EXPECT_FALSE(item.meta.at("vendor").empty()) << cve;
        EXPECT_FALSE(item.summary.empty()) << cve;
        EXPECT_EQ(item.url, server.origin() + "/vuln/detail/" + cve);
        EXPECT_GE(item.published, utcTime(2026, 7, 9));
        EXPECT_LE(item.published, clock.now());
        // Escaped slashes in the JSON must come out unescaped in the summary.
        EXPECT_EQ(item.summary.find("\\/"), std::string::npos) << "escaped slash kept";
    }
}
