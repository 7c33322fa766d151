/*
 * Tests NVDSource against a test server through the SourceTest fixture, which supplies endpoints,
 * canned answers, the recorded requests and a settable clock. It covers the request built from the
 * clock, how CVSS scores, English descriptions and dates in NVD 2.0 JSON become RawItems and
 * facts, and how failures are worded. When the corpus folder is present, it also checks that real
 * responses give one correctly dated item per CVE.
 */
#include "ingestion/sources/NVDSource.hpp"

#include "text/DateParsing.hpp"

#include "SourceTestSupport.hpp"

#include <chrono>
#include <filesystem>
#include <set>

using namespace korvane;
using korvane::test::idsOf;
using namespace std::chrono_literals;

namespace {

const std::string path = "/rest/json/cves/2.0";

class NVDSourceTest : public test::SourceTest {
protected:
    // Built on the fixture's endpoints, so requests reach the test server and item addresses start
    // with its origin.
    NVDSource source{endpoints()};
};

} // namespace

// Clock 10:15:42.567: the window runs from 24 hours earlier to now, with both ends printed with
// .000 instead of .567, and only critical CVEs are asked for.
TEST_F(NVDSourceTest, asksForTheLastDaysCriticalCVEsWithZeroMilliseconds) {
    answer(path, R"({"vulnerabilities": []})");
    clock.set(utcTime(2026, 7, 23, 10, 15, 42) + 567ms);
    EXPECT_TRUE(fetch(source).empty());
    EXPECT_EQ(requests(), (std::vector<std::string>{path + "?pubStartDate=2026-07-22T10:15:42.000Z"
                                                           "&pubEndDate=2026-07-23T10:15:42.000Z"
                                                           "&cvssV3Severity=CRITICAL"}));
}

TEST_F(NVDSourceTest, readsScoreByVersionPreferenceAndTheEnglishDescription) {
    answer(path, document("nvd/CvssVersionsAndLanguages.json"));
    clock.set(utcTime(2026, 7, 23, 10, 15));
    const auto items = fetch(source);

    ASSERT_EQ(idsOf(items), (std::vector<std::string>{"nvd:CVE-2026-2001", "nvd:CVE-2026-2002",
                                                      "nvd:CVE-2026-2003", "nvd:CVE-2026-2004"}));
    const std::string english =
        "A heap overflow in the Acme mail server lets a remote attacker run code as root by "
        "sending a crafted \"HELO\" command with an over-long host name.";
    // The title is the id, a colon, a space and the first 110 characters of the English text; the
    // address is the server origin plus /vuln/detail/ and the id.
    const RawItem expected{
        .id = "nvd:CVE-2026-2001",
        .sourceID = "nvd-critical",
        .sourceName = "NVD Critical CVEs",
        .tier = SourceTier::official,
        .title = "CVE-2026-2001: " + english.substr(0, 110),
        .summary = english,
        .url = server.origin() + "/vuln/detail/CVE-2026-2001",
        .published = utcTime(2026, 7, 23, 8, 0, 52) + 340ms,
        .meta = {{"cve", "CVE-2026-2001"}, {"official", "1"}, {"cvss", "9.8"}},
    };
    EXPECT_EQ(items[0], expected); // 3.1 ahead of 4.0, its first (primary) entry
    // The second CVE's score comes out as 9.1 under the same version preference.
    EXPECT_EQ(items[1].meta.at("cvss"), "9.1");
    // Only CVSS 2: no score; no English text: an empty title tail; no date: the fetch time.
    EXPECT_FALSE(items[2].meta.contains("cvss"));
    EXPECT_EQ(items[2].title, "CVE-2026-2003: ");
    EXPECT_EQ(items[2].summary, "");
    EXPECT_EQ(items[2].published, clock.now());
    // A score written as text does not count; the next version's whole number prints as 10.0.
    EXPECT_EQ(items[3].meta.at("cvss"), "10.0");

    // facts carries the same score as a number, next to the source kind.
    EXPECT_EQ(items[0].facts.cvss, 9.8);
    EXPECT_EQ(items[0].facts.source, SourceKind::vulnerabilityDatabase);
    EXPECT_FALSE(items[2].facts.cvss);
    test::expectFactsAsReadBack(items);
}

// 403 and 429 both get the rate-limit prefix before the HTTP text, while 500 gets only the HTTP
// text.
TEST_F(NVDSourceTest, failuresKeepTheirTextAndRateLimitsSaySo) {
    const std::string rateLimit =
        "NVD rate limit (keyless API allows ~5 requests per 30s); will retry next scan. ";
    struct Case {
        std::string body;
        int status;
        std::string expected;
    };
    // A 200 whose vulnerabilities list is null, a top-level array, or a list holding a non-object
    // fails the whole fetch with one message rather than skipping entries.
    const std::vector<Case> cases = {
        {"", 403, rateLimit + "HTTP 403 from 127.0.0.1"},
        {"", 429, rateLimit + "HTTP 429 from 127.0.0.1"},
        {"", 500, "HTTP 500 from 127.0.0.1"},
        {R"({"vulnerabilities": null})", 200, "Unexpected NVD response"},
        {R"([{"cve": {"id": "CVE-2026-1"}}])", 200, "Unexpected NVD response"},
        {R"({"vulnerabilities": [{"cve": {}}, 403]})", 200, "Unexpected NVD response"},
    };
    for (const auto& c : cases) {
        answer(path, c.body, c.status);
        EXPECT_EQ(failure(source), c.expected) << c.status << " " << c.body;
    }
}

TEST_F(NVDSourceTest, realResponsesGiveOneDatedItemPerCVE) {
    const auto folder = test::corpusFile("nvd");
    if (!folder) {
        GTEST_SKIP() << "corpus folder nvd/ not present";
    }
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(*folder)) {
        const std::string body = test::readFile(entry.path());
        const Json document = Json::parse(body);
        answer(path, body);
        // A clock far from every document's dates shows a date that fell back to "now".
        clock.set(utcTime(2030, 1, 1));
        const auto items = fetch(source);
        const std::string file = entry.path().filename().string();
        ++files;

        // One item per entry, in the document's order, which the index-based loop below relies on.
        ASSERT_EQ(items.size(), document.at("vulnerabilities").size()) << file;
        std::set<std::string> ids;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const RawItem& item = items[i];
            const Json& cve = document["vulnerabilities"][i]["cve"];
            EXPECT_TRUE(ids.insert(item.id).second) << file << " " << item.id;
            EXPECT_EQ(item.id, "nvd:" + cve.at("id").get<std::string>());
            // Each date comes from the document; the checks against 2027 and 2030 catch any
            // fallback to the fetch time.
            EXPECT_EQ(item.published,
                      DateParsing::parse(cve.at("published").get<std::string>()).value())
                << file;
            EXPECT_LT(item.published, utcTime(2027, 1, 1)) << file;
            // Longer than the id plus ": ", so every title has a non-empty description tail.
            EXPECT_GT(item.title.size(), item.meta.at("cve").size() + 2) << file;
            EXPECT_FALSE(item.summary.empty()) << file;
            if (const std::string* cvss = item.metaValue("cvss")) {
                const double score = std::stod(*cvss);
                EXPECT_TRUE(score >= 0 && score <= 10) << file << " " << *cvss;
            }
        }
        test::expectFactsAsReadBack(items);
    }
    // The corpus is expected to hold exactly 14 documents.
    EXPECT_EQ(files, 14u);
}

TEST_F(NVDSourceTest, cisasDecisionInTheAnswerTravelsOnTheItem) {
    const auto file = test::corpusFile("nvd/osvdev_CVE-2024-3094.json");
    if (!file) {
        GTEST_SKIP() << "corpus document nvd/osvdev_CVE-2024-3094.json not present";
    }
    answer(path, test::readFile(*file));
    clock.set(utcTime(2030, 1, 1));
    const auto items = fetch(source);
    ASSERT_EQ(items.size(), 1u);
    // ssvc holds the decision values joined by commas, and ssvcTime keeps the timestamp text as
    // written, microseconds included.
    EXPECT_EQ(items[0].meta.at("ssvc"), "none,yes,total");
    EXPECT_EQ(items[0].meta.at("ssvcTime"), "2024-04-02T04:00:23.138684Z");
    test::expectFactsAsReadBack(items);
}
