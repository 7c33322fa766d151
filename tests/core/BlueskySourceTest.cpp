#include "ingestion/sources/BlueskySource.hpp"

#include "SourceTestSupport.hpp"

#include <chrono>
#include <set>

using namespace korvane;
using korvane::test::idsOf;
using namespace std::chrono_literals;

namespace {

const std::string path = "/xrpc/app.bsky.feed.getAuthorFeed";
const std::string feedID = "bsky-reporter";
const std::string feedName = "Reporter (Bluesky)";

class BlueskySourceTest : public test::SourceTest {
protected:
    BlueskySource source{feedID, feedName, "reporter.example.com", endpoints()};
};

} // namespace

TEST_F(BlueskySourceTest, asksForTheAccountsOwnPostsWithTheHandleEncoded) {
    answer(path, R"({"feed": []})");
    EXPECT_TRUE(fetch(BlueskySource(feedID, feedName, "a b&filter=all#x", endpoints())).empty());
    EXPECT_EQ(requests(),
              (std::vector<std::string>{
                  path + "?actor=a%20b%26filter%3Dall%23x&limit=30&filter=posts_no_replies"}));
}

TEST_F(BlueskySourceTest, keepsOwnSecurityPostsWithCutTitlesAndProfileLinks) {
    const std::string text = document("bluesky/OwnPostsRepostsAndOddEntries.json");
    const Json feed = Json::parse(text).at("feed");
    answer(path, text);
    clock.set(utcTime(2026, 7, 23));
    const auto items = fetch(source);

    // Reposts (any "reason"), posts without a security word and entries lacking post, uri,
    // record or text are left out.
    const std::string at = "bsky:at://did:plc:abc/app.bsky.feed.post/";
    ASSERT_EQ(idsOf(items),
              (std::vector<std::string>{at + "3kabcdefghijk", at + "3k200chars001",
                                        at + "3knodate00001/", at + "3khostile0001"}));

    // 250 characters, the first a four-code-point emoji: a title of 199 characters and "…",
    // the whole text as summary, and the author's handle as the response writes it.
    const std::string longText = feed[3]["post"]["record"]["text"];
    ASSERT_EQ(longText.size(), 260u);
    const std::string emoji = "\U0001F469\u200D\U0001F4BB";
    ASSERT_TRUE(longText.starts_with(emoji));
    const RawItem expected{
        .id = at + "3kabcdefghijk",
        .sourceID = feedID,
        .sourceName = feedName,
        .tier = SourceTier::social,
        .title = longText.substr(0, emoji.size() + 198) + "\u2026",
        .summary = longText,
        .url = server.origin() + "/profile/Reporter.Example.com/post/3kabcdefghijk",
        .published = utcTime(2026, 7, 22, 15, 17, 43) + 273ms,
        .meta = {},
    };
    EXPECT_EQ(items[0], expected);

    // Exactly 200 characters: the whole text is the title.
    EXPECT_EQ(items[1].title, feed[4]["post"]["record"]["text"]);
    // No author: the configured handle; no date: the fetch time; the text cleaned.
    EXPECT_EQ(items[2].url, server.origin() + "/profile/reporter.example.com/post/3knodate00001");
    EXPECT_EQ(items[2].published, clock.now());
    EXPECT_EQ(items[2].title, "New malware & a stolen token");
    // Remote text stays inside its path segment.
    EXPECT_EQ(items[3].url,
              server.origin() + "/profile/evil.example%2F..%2Fx%3Fy%23z/post/3khostile0001");
    EXPECT_EQ(items[3].published, clock.now());
}

TEST_F(BlueskySourceTest, documentsOfAnotherShapeFailReadably) {
    struct Case {
        std::string body;
        int status;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {R"([{"post": {}}])", 200, "Unexpected Bluesky response"},
        {R"({"error": "InvalidRequest"})", 200, "Unexpected Bluesky response"},
        {R"({"feed": [{"post": {}}, null]})", 200, "Unexpected Bluesky response"},
        {R"({"error":"InvalidRequest","message":"Profile not found"})", 400,
         "HTTP 400 from 127.0.0.1"},
    };
    for (const auto& c : cases) {
        answer(path, c.body, c.status);
        EXPECT_EQ(failure(source), c.expected) << c.body;
    }
}

TEST_F(BlueskySourceTest, realFeeds) {
    const std::string authorFeed = "bluesky/telsky_getAuthorFeed_2024-11.json";
    const std::string bareFeed = "bluesky/sunbear_bsky.app_feed-items_2026-05.json";
    const auto authorFile = test::corpusFile(authorFeed);
    const auto bareFile = test::corpusFile(bareFeed);
    if (!authorFile || !bareFile) {
        GTEST_SKIP() << "corpus documents of bluesky/ not present";
    }
    // Its own two posts are not about security; the 28 reposts do not count.
    answer(path, test::readFile(*authorFile));
    EXPECT_TRUE(fetch(source).empty());

    // The second document is the bare "feed" array, which the service never sends alone.
    answer(path, test::readFile(*bareFile));
    EXPECT_EQ(failure(source), "Unexpected Bluesky response");
    answer(path, Json{{"feed", Json::parse(test::readFile(*bareFile))}}.dump());
    const auto items = fetch(source);
    ASSERT_EQ(items.size(), 4u); // the service's own outage and attack notices
    std::set<std::string> ids;
    for (const RawItem& item : items) {
        EXPECT_TRUE(ids.insert(item.id).second) << item.id;
        EXPECT_TRUE(item.id.starts_with("bsky:at://did:plc:")) << item.id;
        EXPECT_FALSE(item.title.empty());
        EXPECT_TRUE(item.url.starts_with(server.origin() + "/profile/bsky.app/post/")) << item.url;
        EXPECT_GE(item.published, utcTime(2026, 4, 1)) << item.id;
        EXPECT_LT(item.published, utcTime(2026, 6, 1)) << item.id;
    }
}
