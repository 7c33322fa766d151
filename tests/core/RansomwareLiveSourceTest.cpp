#include "ingestion/sources/RansomwareLiveSource.hpp"

#include "SourceTestSupport.hpp"

#include <chrono>
#include <regex>
#include <set>

using namespace korvane;
using korvane::test::idsOf;
using namespace std::chrono_literals;

namespace {

const std::string path = "/v2/recentvictims";

class RansomwareLiveSourceTest : public test::SourceTest {
protected:
    Endpoints trackerEndpoints() const {
        Endpoints e = endpoints();
        e.ransomwareTrackerName = "Leak Tracker";
        return e;
    }
    RansomwareLiveSource source{trackerEndpoints()};
};

} // namespace

TEST_F(RansomwareLiveSourceTest, eachNamedVictimOfANamedGroupIsAClaim) {
    answer(path, document("ransomware/VictimFieldRules.json"));
    clock.set(utcTime(2025, 5, 8));
    const auto items = fetch(source);

    ASSERT_EQ(idsOf(items), (std::vector<std::string>{
                                "ransomware-live:lockbit3:Acme Corp:2025-05-07 20:28:55.725458",
                                "ransomware-live:play:attack-date-only.example:",
                                "ransomware-live:akira:Number Discovered GmbH:",
                                "ransomware-live:qilin:Unreadable Date Ltd:sometime in May",
                            }));
    const RawItem expected{
        .id = "ransomware-live:lockbit3:Acme Corp:2025-05-07 20:28:55.725458",
        .sourceID = "ransomware-live",
        .sourceName = "Leak Tracker",
        .tier = SourceTier::social,
        .title = "Ransomware group lockbit3 claims attack on Acme Corp",
        .summary = "Claimed & 2.5 TB of data",
        .url = "https://tracker.example/id/acme",
        .published = utcTime(2025, 5, 7, 20, 28, 55),
        .meta = {{"claimed", "1"},
                 {"victim", "Acme Corp"},
                 {"group", "lockbit3"},
                 {"country", "US"}},
    };
    EXPECT_EQ(items[0], expected);

    // Only an attack date: its date, no id tail, a three-letter code adds no country, and
    // without a url the tracker's home page.
    EXPECT_EQ(items[1].published, utcTime(2025, 5, 6, 11, 41, 57));
    EXPECT_FALSE(items[1].meta.contains("country"));
    EXPECT_EQ(items[1].url, server.origin() + "/");
    // A discovered date that is not text falls back to the attack date.
    EXPECT_EQ(items[2].published, utcTime(2025, 5, 5, 8));
    EXPECT_EQ(items[2].meta.at("country"), "DE");
    EXPECT_EQ(items[2].url, server.origin() + "/");
    // A date that does not read: the fetch time.
    EXPECT_EQ(items[3].published, clock.now());
    EXPECT_EQ(items[3].summary, "");

    EXPECT_TRUE(items[0].facts.claimed);
    test::expectFactsAsReadBack(items);
}

TEST_F(RansomwareLiveSourceTest, documentsOfAnotherShapeFailWithTheTrackersName) {
    for (const std::string body : {R"({"victims": []})", R"([{"victim": "A"}, 1])", R"("x")"}) {
        answer(path, body);
        EXPECT_EQ(failure(source), "Unexpected Leak Tracker response") << body;
    }
}

TEST_F(RansomwareLiveSourceTest, realTrackerDumps) {
    // A dump that went through pandas holds bare NaN tokens: not JSON, and the status says where.
    const std::string nan = "ransomware/ransomwarelive_recentvictims_2025-05_pandas-NaN.json";
    // The older tracker's shape names its fields post_title and group_name: no victims here.
    const std::string posts = "ransomware/ransomwatch_posts_2024-04.json";
    const auto nanFile = test::corpusFile(nan);
    const auto postsFile = test::corpusFile(posts);
    if (!nanFile || !postsFile) {
        GTEST_SKIP() << "corpus documents of ransomware/ not present";
    }
    answer(path, test::readFile(*nanFile));
    EXPECT_EQ(failure(source), "Invalid JSON document from 127.0.0.1 (at byte 560)");
    answer(path, test::readFile(*postsFile));
    EXPECT_TRUE(fetch(source).empty());

    // With the NaN tokens made null, every victim of the dump is a dated claim.
    const std::string repaired =
        std::regex_replace(test::readFile(*nanFile), std::regex("\\bNaN\\b"), "null");
    answer(path, repaired);
    clock.set(utcTime(2030, 1, 1)); // far from the dump, so a date that did not read shows
    const auto items = fetch(source);
    ASSERT_EQ(items.size(), 285u);
    std::set<std::string> ids;
    for (const RawItem& item : items) {
        EXPECT_TRUE(ids.insert(item.id).second) << item.id;
        EXPECT_TRUE(item.title.starts_with("Ransomware group " + item.meta.at("group") +
                                           " claims attack on "))
            << item.title;
        EXPECT_FALSE(item.meta.at("victim").empty());
        EXPECT_TRUE(item.url.starts_with("https://www.ransomware.live/id/")) << item.url;
        EXPECT_GE(item.published, utcTime(2025, 5, 5)) << item.id;
        EXPECT_LT(item.published, utcTime(2025, 5, 27)) << item.id;
        if (const std::string* country = item.metaValue("country")) {
            EXPECT_TRUE(std::regex_match(*country, std::regex("[A-Z]{2}"))) << *country;
        }
    }
}
