/*
 * Checks that MastodonSource reads an account's RSS feed from a loopback server, keeps only posts
 * that mention security, and shortens titles longer than 200 characters.
 */
#include "ingestion/sources/MastodonSource.hpp"
#include "runtime/Clock.hpp"

#include "LoopbackServer.hpp"
#include "TestFeeds.hpp"

#include <gtest/gtest.h>

using namespace korvane;
using korvane::test::FeedItem;
using korvane::test::LoopbackServer;
using korvane::test::rssFeed;

TEST(MastodonSourceTest, keepsSecurityPostsWithTitlesOfAtMost200Characters) {
    LoopbackServer server;
    // 32 characters of text plus 218 gives 250, so the title is cut: 199 characters plus the
    // ellipsis make 200.
    const std::string post250 = "Patch now: exploit in the wild. " + std::string(218, 'x');
    // 9 plus 191 gives exactly 200 characters, which is kept whole.
    const std::string post200 = "A breach " + std::string(191, 'y');
    server.serve("/@analyst.rss", rssFeed({
                                      {.title = "Sunny weather all week", .guid = "1"},
                                      {.title = "Looking at CVE-2026-1234 today", .guid = "2"},
                                      {.title = post250, .guid = "3"},
                                      {.title = post200, .guid = "4"},
                                      {.guid = "5", .description = post250},
                                  }));
    // The instance is host and port with the scheme stripped; the last constructor argument gives
    // the scheme separately, so the source speaks plain HTTP to the loopback server.
    const std::string instance = server.origin().substr(std::string("http://").size());
    const MastodonSource source("masto", "Analyst", instance, "analyst", "http");
    const ManualClock clock(utcTime(2026, 3, 10, 12));

    const auto items = source.fetch({{}, clock});
    // The weather post is dropped, leaving four of five; ids are "masto:" followed by the guid.
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].id, "masto:2");
    EXPECT_EQ(items[0].tier, SourceTier::social);
    EXPECT_EQ(items[1].title, post250.substr(0, 199) + "…");
    EXPECT_EQ(items[2].title, post200);
    // A post without a title takes 140 characters of its text, so no cut applies.
    EXPECT_EQ(items[3].title, post250.substr(0, 140));
}
