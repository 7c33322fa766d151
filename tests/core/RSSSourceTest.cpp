/*
 * Tests RSSSource::fetch against a loopback HTTP server serving canned bodies, with a manual clock
 * fixed at one instant. The cases check how items take the source's id, name and tier, and how the
 * source kind is recognised from the feed's id or name. They also check which itemless bodies
 * count as empty feeds rather than failures, how skipped entries are reported through the note
 * callback, and that encoding and HTTP failures surface as HTTPError.
 */
#include "ingestion/sources/RSSSource.hpp"
#include "fetch/FetchErrors.hpp"
#include "runtime/Clock.hpp"

#include "LoopbackServer.hpp"
#include "TestFeeds.hpp"
#include "TestSupport.hpp"

#include <gtest/gtest.h>

using namespace korvane;
using korvane::test::FeedItem;
using korvane::test::LoopbackServer;
using korvane::test::rssFeed;

namespace {

class RSSSourceTest : public ::testing::Test {
protected:
    LoopbackServer server;
    // An entry without a date is expected to carry this clock's time as its published value.
    ManualClock clock{utcTime(2026, 3, 10, 12)};

    // The final true is what the first test sees as the official flag. Sources built with false
    // expect facts.official to be false.
    std::vector<RawItem> fetch(const std::string& path, std::vector<std::string> filter = {}) {
        const RSSSource source("news", "News", server.url(path), SourceTier::official,
                               std::move(filter), true);
        return source.fetch({{}, clock});
    }
};

} // namespace

TEST_F(RSSSourceTest, itemsCarryTheSourcesIdentityTierAndOfficialFlag) {
    server.serve("/feed", rssFeed({{.title = "Bank breach", .link = "https://n.example/1"}}));
    const auto items = fetch("/feed");
    ASSERT_EQ(items.size(), 1u);
    // The item id is the source id, a colon, and the entry's link.
    EXPECT_EQ(items[0].id, "news:https://n.example/1");
    EXPECT_EQ(items[0].sourceName, "News");
    EXPECT_EQ(items[0].tier, SourceTier::official);
    EXPECT_EQ(items[0].published, clock.now());
    EXPECT_TRUE(items[0].flag("official"));
    EXPECT_TRUE(items[0].facts.official);
}

TEST_F(RSSSourceTest, aVendorsAdvisoryFeedIsKnownByItsIdOrName) {
    server.serve("/feed", rssFeed({{.title = "Security update", .link = "https://v.example/1"}}));
    struct Case {
        const char* id;
        const char* name;
        SourceKind kind;
    };
    // Vendor advisories are recognised from either field: "psirt" or "msrc" in the id, or "PSIRT"
    // in the name. An "nvd" id gives the vulnerability-database kind.
    for (const auto& c :
         std::vector<Case>{{"acme-psirt", "Acme", SourceKind::vendorAdvisory},
                           {"msrc-blog", "Microsoft", SourceKind::vendorAdvisory},
                           {"acme", "Acme PSIRT", SourceKind::vendorAdvisory},
                           {"nvd-mirror", "Mirror", SourceKind::vulnerabilityDatabase},
                           {"news", "News", SourceKind::other}}) {
        const RSSSource source(c.id, c.name, server.url("/feed"), SourceTier::press, {}, false);
        const auto items = source.fetch({{}, clock});
        ASSERT_EQ(items.size(), 1u) << c.id;
        EXPECT_EQ(items[0].facts.source, c.kind) << c.id;
        EXPECT_FALSE(items[0].facts.official) << c.id;
        // Deriving facts again from the stored item must reproduce them, so a stored item does not
        // change kind when reloaded.
        RawItem readBack = items[0];
        readBack.deriveFacts();
        EXPECT_TRUE(readBack.facts == items[0].facts) << c.id;
    }
}

TEST_F(RSSSourceTest, aBodyWithoutItemsFailsOnlyWhenItDoesNotLookLikeAFeed) {
    struct Case {
        const char* name;
        std::string body;
        bool fails;
    };
    const std::vector<Case> cases = {
        {"login page", "<!DOCTYPE html><html><body>Sign in</body></html>", true},
        {"JSON", R"({"error": "rate limited"})", true},
        {"empty body", "", false},
        {"feed without items", rssFeed({}), false},
        {"Atom without entries", "<FEED xmlns=\"http://www.w3.org/2005/Atom\"></FEED>", false},
        {"XML declaration", "<?xml version=\"1.0\"?><error/>", false},
        {"feed marker after 300 bytes", std::string(300, ' ') + "<rss></rss>", true},
        {"RDF without declaration, channel title or titled items",
         "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
         "xmlns=\"http://purl.org/rss/1.0/\"><channel rdf:about=\"https://n.example/\">"
         "<link>https://n.example/</link></channel><item rdf:about=\"https://n.example/1\"/>"
         "</rdf:RDF>",
         false},
    };
    // Each case gets its own path so that an earlier body cannot answer a later request.
    int index = 0;
    for (const auto& c : cases) {
        const std::string path = "/case" + std::to_string(index++);
        // Every body is served as text/html, so the decision rests on the body alone. The marker
        // must appear near the start (300 leading spaces fail), and case does not matter
        // ("<FEED").
        server.serve(path, c.body, "text/html");
        if (c.fails) {
            try {
                fetch(path);
                ADD_FAILURE() << c.name << ": no failure";
            } catch (const HTTPError& error) {
                EXPECT_STREQ(error.what(), "Response was not a valid RSS/Atom feed") << c.name;
            }
        } else {
            EXPECT_TRUE(fetch(path).empty()) << c.name;
        }
    }
}

TEST_F(RSSSourceTest, whatAFeedLosesIsNotedAndAFeedItCannotReadFails) {
    const std::string partial = rssFeed({{.title = "Kept", .link = "https://n.example/1"},
                                         {.link = "https://n.example/untitled"},
                                         {.title = "Broken \x01", .link = "https://n.example/2"}});
    server.serve("/partial", partial);
    std::optional<std::string> note;
    const RSSSource source("news", "News", server.url("/partial"), SourceTier::press, {}, false);
    // The third member of the context receives one summary of what was skipped. Here the untitled
    // entry and the one with a control character are dropped, and only "Kept" remains.
    const auto items = source.fetch({{}, clock, [&](std::string text) { note = text; }});
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(note, "1 entry without a title or link skipped; 1 entry with unreadable text "
                    "skipped");

    // A feed that declares Shift_JIS fails as a whole instead of yielding partly decoded items.
    server.serve("/sjis", test::readFile(test::fixture("feeds/ShiftJisDeclared.xml")));
    try {
        fetch("/sjis");
        ADD_FAILURE() << "no failure";
    } catch (const HTTPError& error) {
        EXPECT_STREQ(error.what(), "Unsupported feed encoding Shift_JIS");
    }
}

TEST_F(RSSSourceTest, aFeedWhoseItemsAllMissTheFilterIsHealthyAndEmpty) {
    server.serve("/feed", rssFeed({{.title = "Weather today"}, {.title = "Sports"}}));
    // When the filter matches no item, the result is an empty list with no error.
    EXPECT_TRUE(fetch("/feed", {"ransomware"}).empty());
}

TEST_F(RSSSourceTest, downloadFailuresPropagate) {
    // A 404 is raised as HTTPError naming the host, not returned as an empty feed.
    server.serve("/gone", "", "text/html", 404);
    try {
        fetch("/gone");
        FAIL() << "no failure";
    } catch (const HTTPError& error) {
        EXPECT_STREQ(error.what(), "HTTP 404 from 127.0.0.1");
    }
}
