/*
 * Tests OPML reading, writing, titling and import planning. parse flattens feeds from nested
 * folders and handles untitled outlines, Windows-1252 and UTF-16 documents. Each malformed
 * document gives one FormatError with a readable message. Lists passed through titled and write
 * parse back unchanged, and plan with summary decides and reports which imported addresses are
 * added.
 */
#include "fetch/OPML.hpp"

#include "TestSupport.hpp"

#include <gtest/gtest.h>

namespace korvane::OPML {
// googletest finds this through argument-dependent lookup and uses it to print feeds in failure
// messages.
void PrintTo(const Feed& feed, std::ostream* out) {
    *out << "{" << feed.url << ", " << feed.title << "}";
}
} // namespace korvane::OPML

using namespace korvane;
using korvane::test::fixture;
using korvane::test::readFile;

namespace {

std::vector<OPML::Feed> parseFixture(const std::string& name) {
    return OPML::parse(readFile(fixture("opml/" + name)));
}

// Returns the FormatError message, or "no error" when parsing succeeds; any other exception
// propagates to the test.
std::string formatError(const std::string& document) {
    try {
        OPML::parse(document);
    } catch (const OPML::FormatError& error) {
        return error.what();
    }
    return "no error";
}

} // namespace

TEST(OPMLTest, feedsOfTheShapesCommonReadersWrite) {
    struct Case {
        const char* fixture;
        std::vector<OPML::Feed> feeds;
    };
    // Feeds come out in document order whatever their folder depth, and non-ASCII titles come back
    // as UTF-8 whatever the declared or marked encoding.
    const std::vector<Case> cases = {
        {"NestedFolders.opml",
         {{"https://vendor.example/advisories.xml", "Vendor Advisories"},
          {"https://blog.example/feed", "Krebs-like Blog & News"},
          {"http://top.example/rss", "Top level"}}},
        {"OutlinesWithoutTitles.opml",
         {{"https://a.example/feed.xml", ""},
          {"https://b.example/atom", "Only text"},
          {"https://c.example/rss", ""}}},
        {"Windows1252Declared.opml", {{"https://cafe.example/flux", "Café Sécurité – € news"}}},
        {"Utf16WithByteOrderMark.opml", {{"https://utf16.example/feed", "Sécurité"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseFixture(c.fixture), c.feeds) << c.fixture;
    }
}

TEST(OPMLTest, aDocumentThatIsNotOPMLGivesOneClearError) {
    // Parse errors carry the line of the fault, and a well-formed document with the wrong root
    // element names that element.
    EXPECT_EQ(formatError(readFile(fixture("opml/MismatchedTag.opml"))),
              "Not a valid OPML file: mismatched tag at line 6");
    EXPECT_EQ(formatError(readFile(fixture("opml/RssNotOpml.xml"))),
              "Not an OPML file: the document is <rss>, not <opml>");
    EXPECT_EQ(formatError(""), "Not a valid OPML file: no element found at line 1");
    EXPECT_EQ(formatError("feeds.txt\nhttps://a.example/feed\n"),
              "Not a valid OPML file: syntax error at line 1");
}

TEST(OPMLTest, writtenListsReadBackWithTheirTitles) {
    // Addresses with no given title take their host name, without any port; the given title holds
    // quotes, markup, an ampersand, a tab and a newline.
    const std::vector<OPML::Feed> feeds = OPML::titled(
        {"https://a.example/feed?x=1&y=2", "http://b.example:8080/rss", "https://c.example/c"},
        {{"https://c.example/c", "Quotes \" <tags> & tabs\tand\nlines"}});
    EXPECT_EQ(feeds[0].title, "a.example");
    EXPECT_EQ(feeds[1].title, "b.example");

    const std::string document = OPML::write(feeds, utcTime(2026, 3, 1, 12));
    EXPECT_NE(document.find("<opml version=\"2.0\">"), std::string::npos);
    EXPECT_NE(document.find("<dateCreated>Sun, 01 Mar 2026 12:00:00 GMT</dateCreated>"),
              std::string::npos);
    // Reading back gives the same feeds, so write escapes the ampersand in the query and every
    // special character in the title, and parse restores them exactly.
    EXPECT_EQ(OPML::parse(document), feeds);
}

TEST(OPMLTest, anImportAddsEachNewWebAddressOnceAndSaysWhyTheRestWasSkipped) {
    // Addresses are trimmed before comparison, so the third entry duplicates the first and the
    // first title "A" is kept; ftp, empty and hostless addresses share one reason.
    const OPML::ImportPlan plan = OPML::plan({{" https://new.example/a ", "A"},
                                              {"https://known.example/feed", "Known"},
                                              {"https://new.example/a", "A again"},
                                              {"ftp://files.example/feed", "FTP"},
                                              {"", "Empty"},
                                              {"https://", "No host"},
                                              {"http://new.example/b", ""}},
                                             {"https://known.example/feed"});
    EXPECT_EQ(plan.added, (std::vector<OPML::Feed>{{"https://new.example/a", "A"},
                                                   {"http://new.example/b", ""}}));
    ASSERT_EQ(plan.skipped.size(), 5u);
    // Skipped entries keep input order, so the known feed comes first.
    EXPECT_EQ(plan.skipped[0].url, "https://known.example/feed");
    EXPECT_EQ(plan.skipped[1].reason, "listed twice in the file");
    // The summary groups skipped entries by reason with counts.
    EXPECT_EQ(OPML::summary(plan), "Added 2 feeds; skipped 5 (1 already in the list, 1 listed "
                                   "twice in the file, 3 not an http or https address).");
    // With nothing skipped the summary has no skipped part, and one feed is written in the
    // singular.
    EXPECT_EQ(OPML::summary(OPML::plan({{"https://one.example/", ""}}, {})), "Added 1 feed.");
}
