/*
 * Tests HIBPSource, which reads the breach list from a loopback endpoint and turns the breaches
 * added in the seven days before the clock's time into RawItems. SourceTest supplies the server,
 * the clock, the endpoints, and the fetch and failure helpers, and answer sets the body served for
 * a path. The tests cover a crafted document with edge cases, malformed and non-JSON answers with
 * their readable messages, and, when the corpus files are present, real breach lists from two API
 * versions.
 */
#include "ingestion/sources/HIBPSource.hpp"

#include "SourceTestSupport.hpp"

#include <regex>
#include <set>

using namespace korvane;
using korvane::test::idsOf;

namespace {

const std::string path = "/api/v3/breaches";

class HIBPSourceTest : public test::SourceTest {
protected:
    HIBPSource source{endpoints()};
};

} // namespace

TEST_F(HIBPSourceTest, reportsTheWeeksRealBreachesWithGroupedCounts) {
    // The crafted document holds entries on both sides of the window and entries with damaged
    // fields.
    answer(path, document("hibp/BreachesAroundTheWindow.json"));
    clock.set(utcTime(2025, 3, 9)); // the window starts at 2025-03-02T00:00:00Z
    const auto items = fetch(source);

    // 8 days old, spam lists, fabricated breaches, counts that are not whole non-negative
    // numbers and entries without a name or a readable date are left out.
    ASSERT_EQ(idsOf(items),
              (std::vector<std::string>{"hibp:AcmeShop", "hibp:NoTitle", "hibp:Flags As Text"}));
    // The title formats the count with thousands separators, while meta records the raw digits.
    // The victim is the Name field, and the URL is the origin plus /Breach/ plus that name.
    const RawItem expected{
        .id = "hibp:AcmeShop",
        .sourceID = "hibp",
        .sourceName = "Have I Been Pwned",
        .tier = SourceTier::press,
        .title = "Acme Shop data breach: 1,000,000 accounts exposed",
        .summary = "In February 2025, Acme Shop suffered a data breach that exposed email "
                   "addresses & passwords.",
        .url = server.origin() + "/Breach/AcmeShop",
        .published = utcTime(2025, 3, 4, 9, 30),
        .meta = {{"records", "1000000"}, {"victim", "AcmeShop"}},
    };
    EXPECT_EQ(items[0], expected);
    // No title: the name; no count: 0; added exactly at the window start.
    EXPECT_EQ(items[1].title, "NoTitle data breach: 0 accounts exposed");
    EXPECT_EQ(items[1].meta.at("records"), "0");
    EXPECT_EQ(items[1].published, utcTime(2025, 3, 2));
    // Flags that are not booleans count as unset; the name stays one path segment.
    EXPECT_EQ(items[2].title,
              "Flags/As?Text data breach: 18,446,744,073,709,551,615 accounts exposed");
    EXPECT_EQ(items[2].meta.at("records"), "18446744073709551615");
    EXPECT_EQ(items[2].url, server.origin() + "/Breach/Flags%20As%20Text");

    // facts.records holds the count as a double; the huge count compares against the same literal
    // converted to double.
    EXPECT_EQ(items[0].facts.records, 1e6);
    EXPECT_EQ(items[2].facts.records, 18446744073709551615.0);
    test::expectFactsAsReadBack(items);
}

TEST_F(HIBPSourceTest, documentsOfAnotherShapeFailReadably) {
    struct Case {
        std::string body;
        std::string expected;
    };
    // The cases cover four outcomes. A top level that is not an array, or an entry that is not an
    // object, gives the fixed message. Bodies that are not JSON are described by their first
    // bytes, after a byte-order mark and whitespace: HTML, XML, empty, plain text or binary. A
    // cut-off array reports incomplete, and trailing text reports invalid with a byte offset.
    const std::vector<Case> cases = {
        {R"({"breaches": []})", "Unexpected HIBP response"},
        {R"([{"Name": "A"}, ["B"]])", "Unexpected HIBP response"},
        {R"(null)", "Unexpected HIBP response"},
        // What a service sends in place of JSON, in words for the status.
        {"<html>Too many requests</html>", "Not a JSON document (got an HTML page) from 127.0.0.1"},
        {"\xEF\xBB\xBF\n <!DOCTYPE HTML><title>Blocked</title>",
         "Not a JSON document (got an HTML page) from 127.0.0.1"},
        {"<?xml version=\"1.0\"?><rss/>",
         "Not a JSON document (got an XML document) from 127.0.0.1"},
        {"", "Not a JSON document (got an empty answer) from 127.0.0.1"},
        {"Rate limit exceeded", "Not a JSON document (got plain text) from 127.0.0.1"},
        {std::string("\x1f\x8b\x08\0\0", 5),
         "Not a JSON document (got binary data) from 127.0.0.1"},
        {R"([{"Name": "A"},)", "Incomplete JSON document from 127.0.0.1"},
        {R"([{"Name": "A"}] trailing)", "Invalid JSON document from 127.0.0.1 (at byte 19)"},
    };
    for (const auto& c : cases) {
        answer(path, c.body);
        EXPECT_EQ(failure(source), c.expected) << c.body;
    }
    // An empty array is a valid answer with no items.
    answer(path, "[]");
    EXPECT_TRUE(fetch(source).empty());
}

TEST_F(HIBPSourceTest, realBreachListsOfBothAPIVersionsGiveTheWeeksBreaches) {
    struct Case {
        std::string file;
        TimePoint newestAdded;
        std::vector<std::string> expected; // added in the 7 days before, not spam, not fabricated
    };
    const std::vector<Case> cases = {
        {"hibp/hibp_breaches_2025-03.json",
         utcTime(2025, 3, 3, 23, 59, 59),
         {"hibp:AlienStealerLogs", "hibp:ColorDating", "hibp:FlatEarthDave", "hibp:OrangeRomania",
          "hibp:Spyzie"}},
        {"hibp/hibp_breaches_2018-07_v2.json",
         utcTime(2018, 7, 9, 23, 59, 59),
         {"hibp:LightsHope", "hibp:Pemiblanc", "hibp:Yatra"}},
    };
    for (const auto& c : cases) {
        const auto file = test::corpusFile(c.file);
        // Corpus files may be absent, so the test skips rather than fails.
        if (!file) {
            GTEST_SKIP() << "corpus document " << c.file << " not present";
        }
        answer(path, test::readFile(*file));
        // The clock sits at the last second of a day, so the window covers the seven days before
        // it.
        clock.set(c.newestAdded);
        const auto items = fetch(source);
        EXPECT_EQ(idsOf(items), c.expected) << c.file;
        // Counts are grouped in threes with commas and never have a leading zero.
        const std::regex title(R"(.+ data breach: (0|[1-9]\d{0,2}(,\d{3})*) accounts exposed)");
        std::set<std::string> ids;
        for (const RawItem& item : items) {
            EXPECT_TRUE(ids.insert(item.id).second) << item.id;
            EXPECT_TRUE(std::regex_match(item.title, title)) << item.title;
            EXPECT_TRUE(std::regex_match(item.meta.at("records"), std::regex(R"(\d+)")));
            EXPECT_EQ(item.id, "hibp:" + item.meta.at("victim"));
            EXPECT_TRUE(item.url.starts_with(server.origin() + "/Breach/")) << item.url;
            EXPECT_FALSE(item.summary.empty()) << item.id;
            // Summaries must be non-empty and free of '<', so no markup from a description
            // survives.
            EXPECT_EQ(item.summary.find('<'), std::string::npos) << item.summary;
            EXPECT_GE(item.published, c.newestAdded - std::chrono::days{7});
        }
    }
}
