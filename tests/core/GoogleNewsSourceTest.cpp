/*
 * Tests GoogleNewsSource against a LoopbackServer that serves RSS. It covers how the publisher
 * allowlist matches names, how the search query is encoded into the request target, and which feed
 * items become RawItems with which fields. The fixture fixes a ManualClock and a query containing
 * quotes, a plus and an ampersand, so their encoding is visible.
 */
#include "ingestion/sources/GoogleNewsSource.hpp"
#include "runtime/Clock.hpp"

#include "LoopbackServer.hpp"
#include "TestFeeds.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <mutex>

using namespace korvane;
using korvane::test::FeedItem;
using korvane::test::LoopbackServer;
using korvane::test::rssFeed;

namespace {

const std::vector<std::string> allowlist = {"ABC", "Reuters", "The Record", "iTnews"};

class GoogleNewsSourceTest : public ::testing::Test {
protected:
    LoopbackServer server;
    // Feed items carry no date, so this fixed time becomes each item's published time.
    ManualClock clock{utcTime(2026, 3, 10, 12)};
    GoogleNewsSource source{"gnews-au", "Google News AU", "\"data breach\" +ransomware & more",
                            allowlist, server.origin()};
};

} // namespace

TEST_F(GoogleNewsSourceTest, allowsListedPublishersWithShortNamesOnlyExactly) {
    struct Case {
        const char* publisher;
        bool allowed;
    };
    // Case and surrounding whitespace are ignored. The three-letter entry must match the whole
    // name, while the longer entries also match inside a longer publisher name. An empty name
    // never matches.
    const std::vector<Case> cases = {
        {"ABC", true},
        {"  abc\t", true},
        {"ABC News", false},
        {"Reuters", true},
        {"REUTERS", true},
        {"Reuters UK", true},
        {"Thomson Reuters Foundation", true},
        {"The Record by Recorded Future", true},
        {"iTnews", true},
        {"Reuter", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(source.allowed(c.publisher), c.allowed) << c.publisher;
    }
    // An empty allowlist admits no publisher.
    const GoogleNewsSource empty("g", "G", "q", {}, server.origin());
    EXPECT_FALSE(empty.allowed("Reuters"));
}

TEST_F(GoogleNewsSourceTest, theQueryReachesTheServerAsWritten) {
    std::mutex mutex;
    std::string target;
    // The server answers on its own thread, so the captured target is guarded by a mutex.
    server.handle("/rss/search", [&](const httplib::Request& req, httplib::Response& res) {
        const std::lock_guard lock(mutex);
        target = req.target;
        res.set_content(rssFeed({}), "application/rss+xml");
    });
    EXPECT_TRUE(source.fetch({{}, clock}).empty());
    const std::lock_guard lock(mutex);
    // Quotes become %22, spaces %20, the plus %2B and the ampersand %26. The language and region
    // parameters follow unchanged.
    EXPECT_EQ(target, "/rss/search?q=%22data%20breach%22%20%2Bransomware%20%26%20more"
                      "&hl=en-AU&gl=AU&ceid=AU:en");
}

TEST_F(GoogleNewsSourceTest, keepsAllowedPublishersAndStripsTheirNameFromTitles) {
    // The items cover these cases: a full entry, a lower-case suffix with no guid, a suffix naming
    // a different publisher, a publisher that is not allowed, and an item with no source element.
    server.serve(
        "/rss/search",
        rssFeed({
            {.title = "Bank hit by ransomware - Reuters",
             .link = "https://r.example/1",
             .guid = "g1",
             .description = "ignored",
             .source = "Reuters",
             .sourceURL = "https://www.reuters.com"},
            {.title = "Telco outage - reuters", .link = "https://r.example/2", .source = "Reuters"},
            {.title = "Breach - with a dash - The Guardian",
             .link = "https://r.example/3",
             .guid = "g3",
             .source = "Reuters UK"},
            {.title = "Not listed - Daily Blog",
             .link = "https://d.example/4",
             .guid = "g4",
             .source = "Daily Blog"},
            {.title = "No source element", .link = "https://d.example/5", .guid = "g5"},
        }));
    const auto items = source.fetch({{}, clock});
    // Items from a publisher that is not allowed, and items without a source element, are dropped.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].title, "Bank hit by ransomware");
    // The id is "gnews:" plus the guid, or plus the link when there is no guid.
    EXPECT_EQ(items[0].id, "gnews:g1");
    EXPECT_EQ(items[0].summary, "");
    EXPECT_EQ(items[0].url, "https://r.example/1");
    EXPECT_EQ(items[0].sourceID, "gnews-au");
    EXPECT_EQ(items[0].tier, SourceTier::press);
    // With no date in the item, published is the clock's current time.
    EXPECT_EQ(items[0].published, clock.now());
    EXPECT_EQ(items[0].meta,
              (Meta{{"publisher", "Reuters"}, {"publisherURL", "https://www.reuters.com"}}));
    // The trailing " - publisher" is removed regardless of case.
    EXPECT_EQ(items[1].title, "Telco outage");
    EXPECT_EQ(items[1].id, "gnews:https://r.example/2");
    EXPECT_EQ(items[1].meta, (Meta{{"publisher", "Reuters"}}));
    // A trailing name other than the item's own publisher is kept as part of the title.
    EXPECT_EQ(items[2].title, "Breach - with a dash - The Guardian");
}
