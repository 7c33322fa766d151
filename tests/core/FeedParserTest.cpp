/*
 * Runs FeedParser over fixture files, inline documents and an optional corpus of saved feeds. It
 * checks the entries extracted, the feed's own title, the counts of dropped entries and the note
 * that explains losses. parse gives only entries. read gives a ParsedFeed with title, entries,
 * unreadableEntries and breakOff. rawItems and toItems turn entries into items keyed by the source
 * id. The outcome helper follows a source's path: requireReadable throws HTTPError for a feed that
 * fails as a whole, otherwise lossNote describes what was dropped.
 */
#include "fetch/FeedParser.hpp"
#include "fetch/FetchErrors.hpp"

#include "TestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

// Reads a file from the feeds fixture folder and returns only the parsed entries, with no title or
// loss counts.
std::vector<ParsedEntry> parseFixture(const std::string& name) {
    return FeedParser::parse(test::readFile(test::fixture("feeds/" + name)));
}

// Collects titles in document order so a whole result can be compared with one expectation.
std::vector<std::string> titles(const std::vector<ParsedEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& entry : entries) {
        out.push_back(entry.title);
    }
    return out;
}

// Wraps item markup in a minimal RSS 2.0 document with an XML declaration and one channel.
std::string rss(const std::string& items) {
    return "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel>" + items + "</channel></rss>";
}

// Fixed clock passed to rawItems and toItems. An entry without a date is expected to take this
// value, as rawItemsFillTitleIdUrlAndDate checks.
const TimePoint now = utcTime(2026, 12, 16, 8);

} // namespace

// A document that ends part-way still yields the entries closed before the break, rather than
// failing the whole parse. The date checks that those entries are fully read.
TEST(FeedParserTest, truncatedDocumentKeepsTheEntriesCompletedBeforeTheBreak) {
    const auto entries = parseFixture("TruncatedAfterTwoItems.xml");
    EXPECT_EQ(titles(entries), (std::vector<std::string>{"First incident", "Second incident"}));
    EXPECT_EQ(entries[0].published, utcTime(2025, 7, 21, 10, 11, 24));
}

// A date whose fractional seconds run too long is rejected outright, leaving published empty. The
// next entry's plain date still parses, so one bad date does not spoil its neighbours.
TEST(FeedParserTest, aDateWithAnOverlongFractionalSecondIsNoDate) {
    const auto entries = parseFixture("OverlongFractionalSecond.xml");
    EXPECT_EQ(titles(entries), (std::vector<std::string>{"Overlong fraction", "Plain date"}));
    EXPECT_EQ(entries[0].published, std::nullopt);
    EXPECT_EQ(entries[1].published, utcTime(2025, 7, 21, 10, 11, 24));
}

// Entries 0 and 1 show the first alternate link being taken. Entry 2 has no alternate link, so
// link stays empty rather than falling back to the self link, and its summary still fills.
TEST(FeedParserTest, atomTakesTheFirstAlternateLinkAndPrefersPublishedOverUpdated) {
    const auto entries = parseFixture("AtomLinksRelAlternate.xml");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].link, "https://blog.example/1");
    EXPECT_EQ(entries[0].guid, "tag:blog.example,2025:1");
    EXPECT_EQ(entries[0].published, utcTime(2025, 7, 19, 8));
    EXPECT_EQ(entries[1].link, "https://blog.example/2");
    EXPECT_EQ(entries[1].published, utcTime(2025, 7, 20, 7, 30));
    EXPECT_EQ(entries[2].link, ""); // only a self link
    EXPECT_EQ(entries[2].published, utcTime(2025, 7, 18, 8));
    EXPECT_EQ(entries[2].summary, "Short summary");
}

// The feed's title is the first title outside any entry. An image title after it, or a source
// title inside an entry, never replaces it, and in Atom a title after the entries still counts.
// Nested markup is stripped, entities decoded and ends trimmed, so the first case's raw title
// becomes "Acme & Co Security".
TEST(FeedParserTest, theFeedsOwnTitleIsTheFirstOutsideItsEntries) {
    struct Case {
        const char* name;
        std::string document;
        std::string title;
    };
    const Case cases[] = {
        {"RSS, with an image title after it",
         R"(<rss><channel><title> Acme &amp; Co <b>Security</b> </title>
            <image><title>Logo</title></image>
            <item><title>Entry</title><link>https://a.example/1</link></item></channel></rss>)",
         "Acme & Co Security"},
        {"Atom, where an entry's source has a title of its own",
         R"(<feed xmlns="http://www.w3.org/2005/Atom"><entry><title>Entry</title>
            <source><title>Other feed</title></source></entry><title>Late title</title></feed>)",
         "Late title"},
        {"no title", "<rss><channel><item><title>Entry</title></item></channel></rss>", ""},
    };
    for (const auto& c : cases) {
        // read is used instead of parse because only a ParsedFeed carries the feed's own title.
        const ParsedFeed feed = FeedParser::read(c.document);
        EXPECT_EQ(feed.title, c.title) << c.name;
        ASSERT_EQ(feed.entries.size(), 1u) << c.name;
        EXPECT_EQ(feed.entries[0].title, "Entry") << c.name;
    }
}

TEST(FeedParserTest, rssSummaryComesFromTheFirstDescriptionAndIsCleaned) {
    const auto entries = parseFixture("SummaryPrefersDescription.xml");
    ASSERT_EQ(entries.size(), 3u);
    // The first entry is compared in every field. The publisher fields stay nullopt because the
    // item has no source element.
    const ParsedEntry first{
        .title = "Breach at \"Acme\" & partners",
        .link = "https://news.example/acme",
        .guid = "acme-2025",
        .summary = "Attackers stole data from Acme. The post Breach appeared first on News.",
        .published = utcTime(2025, 7, 21, 10, 11, 24),
        .publisher = std::nullopt,
        .publisherURL = std::nullopt,
    };
    EXPECT_EQ(entries[0], first);
    // A description that repeats the title says nothing more; a bad date is no date.
    EXPECT_EQ(entries[1].title, "Same words");
    EXPECT_EQ(entries[1].summary, "");
    EXPECT_EQ(entries[1].published, std::nullopt);
    // An empty first title lets a later one in; escaped markup is cleaned like CDATA markup.
    EXPECT_EQ(entries[2].title, "Second title element fills an empty first");
    EXPECT_EQ(entries[2].summary, "Escaped markup & an entity");
}

// A 500-character body comes out as 399 characters plus one ellipsis character, 400 in all. The
// limit therefore includes the ellipsis and counts characters, not the three UTF-8 bytes the
// ellipsis takes.
TEST(FeedParserTest, summaryIsCutAtFourHundredCharacters) {
    const std::string body(500, 'x');
    const auto entries = FeedParser::parse(
        rss("<item><title>t</title><description>" + body + "</description></item>"));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].summary, std::string(399, 'x') + "\u2026");
}

// The source element fills publisher and publisherURL, and its text is appended to the summary.
// rawItems copies both into meta, and the true argument before now adds official set to "1"; with
// false, meta stays empty, as rawItemsFillTitleIdUrlAndDate shows.
TEST(FeedParserTest, sourceElementGivesThePublisherAndItsURL) {
    const std::string data = test::readFile(test::fixture("feeds/GoogleNewsSourceElement.xml"));
    const auto entries = FeedParser::parse(data);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].publisher, "The Record");
    EXPECT_EQ(entries[0].publisherURL, "https://therecord.example");
    EXPECT_EQ(entries[0].summary, "Hospital hit by ransomware The Record");

    const auto items =
        FeedParser::rawItems(data, "gnews-test", "Google News", SourceTier::press, {}, true, now);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].meta, (Meta{{"publisher", "The Record"},
                                   {"publisherURL", "https://therecord.example"},
                                   {"official", "1"}}));
}

// An undefined entity in plain text stops the document there. The same kind of text inside CDATA
// is treated as markup, cleaned and kept, so the entry before the break survives with its summary.
TEST(FeedParserTest, undeclaredEntityStopsTheDocumentButIsDecodedInsideCdata) {
    const auto entries = parseFixture("UndeclaredEntityOutsideCdata.xml");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].summary, "before after \u2026");
}

// When a field holds child elements, only the text after the last child is kept, so "kept tail"
// survives. The RDF channel's own fields never become an entry.
TEST(FeedParserTest, fieldWithChildElementsKeepsOnlyTheTextAfterTheLastChild) {
    const auto entries = parseFixture("ChildElementsInsideField.xml");
    ASSERT_EQ(entries.size(), 1u); // the RDF channel's title and link are no entry
    EXPECT_EQ(entries[0].title, "RDF item");
    EXPECT_EQ(entries[0].summary, "kept tail");
    EXPECT_EQ(entries[0].published, utcTime(2025, 7, 21, 10, 11, 24));
}

// Declared single-byte encodings are translated to UTF-8 before text is read. A UTF-16 document
// needs no declaration; its byte order mark alone selects the decoding.
TEST(FeedParserTest, declaredEncodingsAreDecoded) {
    const auto windows = parseFixture("Windows1252Declared.xml");
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].title, "\u201CQuoted\u201D \u20AC price");
    EXPECT_EQ(windows[0].summary, "Caf\u00E9 \u2013 na\u00EFve");

    const auto declared = [](const std::string& encoding, const std::string& title) {
        return "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?><rss><channel><item><title>" +
               title + "</title></item></channel></rss>";
    };
    // KOI8-R for "Привет"
    const auto koi8 = FeedParser::parse(declared("KOI8-R", "\xF0\xD2\xC9\xD7\xC5\xD4"));
    ASSERT_EQ(koi8.size(), 1u);
    EXPECT_EQ(koi8[0].title, "\u041F\u0440\u0438\u0432\u0435\u0442");
    const auto latin1 = FeedParser::parse(declared("ISO-8859-1", "Caf\xE9"));
    ASSERT_EQ(latin1.size(), 1u);
    EXPECT_EQ(latin1[0].title, "Caf\u00E9");
    // UTF-16 with a byte order mark.
    const std::string utf8 = rss("<item><title>Wide</title></item>");
    // Builds little-endian UTF-16 by hand: the FF FE byte order mark, then each ASCII byte
    // followed by a zero byte, so "<" becomes "<\0".
    std::string utf16 = "\xFF\xFE";
    for (const char c : utf8) {
        utf16 += c;
        utf16 += '\0';
    }
    EXPECT_EQ(titles(FeedParser::parse(utf16)), std::vector<std::string>{"Wide"});
    // Encodings without a byte table give nothing rather than misread text.
    for (const std::string encoding : {"Big5", "Shift_JIS", "UTF-32", "EBCDIC-US", "invalid", ""}) {
        EXPECT_TRUE(FeedParser::parse(declared(encoding, "\xA4\xA4\xA4\xE5")).empty()) << encoding;
    }
}

// Empty input, plain text, an HTML page and a document with a comment before its XML declaration
// all give nothing. The last case fails because XML allows the declaration only at the very start.
TEST(FeedParserTest, bytesThatAreNoFeedGiveNoEntries) {
    for (const std::string& data : {
             std::string(),
             std::string("not xml at all"),
             std::string("<html><body><p>Please log in</p></body></html>"),
             std::string("<!-- comment first -->\n<?xml version=\"1.0\"?><rss><item><title>x"
                         "</title></item></rss>"),
         }) {
        EXPECT_TRUE(FeedParser::parse(data).empty()) << data;
    }
    // Random bytes after a valid start must not crash.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 200; ++round) {
        std::string data = "<rss><item><title>";
        for (int i = 0; i < 300; ++i) {
            data += char(byte(random));
        }
        EXPECT_LE(FeedParser::parse(data).size(), 1u);
    }
}

// Entity expansion is bounded by expat and external entities are never loaded.
TEST(FeedParserTest, hostileDoctypesAreHarmless) {
    // Nests entity definitions: l0 is "lol" and each of l1 to l9 holds ten references to the level
    // below. &l9; would then expand to 10^9 copies, 3×10^9 characters, and the parse must instead
    // give no entries at all.
    std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY l0 \"lol\">";
    for (int i = 1; i < 10; ++i) {
        bomb += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) {
            bomb += "&l" + std::to_string(i - 1) + ";";
        }
        bomb += "\">";
    }
    bomb += "]><rss><channel><item><title>&l9;</title></item></channel></rss>";
    EXPECT_TRUE(FeedParser::parse(bomb).empty());

    const std::string external =
        "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY file SYSTEM \"file:///etc/passwd\">]>"
        "<rss><channel><item><title>a&file;b</title></item></channel></rss>";
    // The external entity is not fetched and expands to nothing, so the title joins its two sides
    // as "ab".
    EXPECT_EQ(titles(FeedParser::parse(external)), std::vector<std::string>{"ab"});
}

TEST(FeedParserTest, commonPublishingFormsGiveTitlesAndText) {
    struct Case {
        const char* fixture;
        std::size_t count;
        std::size_t index;
        ParsedEntry expected;
    };
    // Each case names a fixture, the entry count it must give and the whole entry expected at one
    // index. Entries are compared in every field, so fields left out of the designated
    // initialisers must equal their defaults. Base64 content with a binary media type is decoded,
    // invalid base64 leaves the summary empty, and XML media types are read as text.
    const std::vector<Case> cases = {
        // XHTML's div wrapper, paragraphs, scripts and styles: text only.
        {"AtomXhtmlAndInlineMarkup.xml",
         3,
         0,
         {.title = "Example Atom breach",
          .link = "https://blog.example/xhtml",
          .guid = "tag:blog.example,2025:xhtml",
          .summary = "First paragraph. Second paragraph.",
          .published = utcTime(2025, 7, 20, 8)}},
        // Child elements without a type are text too.
        {"AtomXhtmlAndInlineMarkup.xml",
         3,
         1,
         {.title = "Naked markup title",
          .link = "https://blog.example/naked",
          .guid = "tag:blog.example,2025:naked",
          .summary = "Inline content without a type",
          .published = utcTime(2025, 7, 20, 9)}},
        // The source element's id, title, link and date describe another feed.
        {"AtomXhtmlAndInlineMarkup.xml",
         3,
         2,
         {.title = "Entry after its source",
          .link = "https://blog.example/aggregated",
          .guid = "tag:blog.example,2025:aggregated",
          .summary = "Prefixed XHTML",
          .published = utcTime(2025, 7, 19, 7)}},
        {"AtomBase64Content.xml",
         3,
         0,
         {.title = "Binary media type",
          .guid = "tag:blog.example,2025:b64",
          .summary = "Example Atom",
          .published = utcTime(2025, 7, 20, 8)}},
        {"AtomBase64Content.xml",
         3,
         1,
         {.title = "Invalid base64",
          .guid = "tag:blog.example,2025:bad",
          .published = utcTime(2025, 7, 20, 8)}},
        {"AtomBase64Content.xml",
         3,
         2,
         {.title = "XML media types are not base64",
          .guid = "tag:blog.example,2025:xml",
          .summary = "Plain XML",
          .published = utcTime(2025, 7, 20, 8)}},
        // Atom 0.3: escaped and base64 modes; issued is the publication date, modified the
        // update.
        {"Atom03ModesAndDates.xml",
         2,
         0,
         {.title = "Escaped title",
          .link = "https://old.example/1",
          .guid = "tag:old.example,2025:1",
          .summary = "Decoded HTML",
          .published = utcTime(2025, 7, 20, 7)}},
        {"Atom03ModesAndDates.xml",
         2,
         1,
         {.title = "Only modified",
          .link = "https://old.example/2",
          .guid = "tag:old.example,2025:2",
          .summary = "Inline XML summary",
          .published = utcTime(2025, 7, 21, 9, 30)}},
        // Summary: description or summary, content, content:encoded, XHTML body, dc:description;
        // the first with something to say beyond the title. Title: title, then dc:title.
        {"RssTextFallbacks.xml",
         6,
         0,
         {.title = "Only content:encoded",
          .link = "https://cms.example/1",
          .summary = "The full article."}},
        {"RssTextFallbacks.xml",
         6,
         1,
         {.title = "Dublin Core title",
          .link = "https://cms.example/2",
          .summary = "Dublin Core description"}},
        {"RssTextFallbacks.xml",
         6,
         2,
         {.title = "Empty description",
          .link = "https://cms.example/3",
          .summary = "Body after an empty excerpt"}},
        {"RssTextFallbacks.xml",
         6,
         3,
         {.title = "Description repeats the title",
          .link = "https://cms.example/4",
          .summary = "XHTML body in two paragraphs"}},
        {"RssTextFallbacks.xml",
         6,
         4,
         {.title = "Content before content:encoded",
          .link = "https://cms.example/5",
          .summary = "Plain content"}},
        {"RssTextFallbacks.xml",
         6,
         5,
         {.title = "A title wins over dc:title",
          .link = "https://cms.example/6",
          .summary = "Unprefixed body"}},
        // An RDF item without a link is known by its about.
        {"RdfChannelWithoutTitle.xml",
         2,
         0,
         {.title = "Item known by its about",
          .guid = "https://news.example/1",
          .published = utcTime(2025, 7, 21, 10)}},
        {"RdfChannelWithoutTitle.xml",
         2,
         1,
         {.title = "Item with a link of its own", .link = "https://news.example/2"}},
    };
    // The count is asserted before indexing, so a short result stops this case instead of reading
    // past the end.
    for (const auto& c : cases) {
        const auto entries = parseFixture(c.fixture);
        ASSERT_EQ(entries.size(), c.count) << c.fixture;
        EXPECT_EQ(entries[c.index], c.expected) << c.fixture << " entry " << c.index;
    }
}

// Entries holding invalid bytes are dropped and counted in unreadableEntries while valid
// neighbours stay. breakOff stays nullopt because reading went on to the end. lossNote is passed
// zero untitled entries, so its note names only the unreadable ones.
TEST(FeedParserTest, invalidBytesCostOnlyTheirOwnEntries) {
    const ParsedFeed feed =
        FeedParser::read(test::readFile(test::fixture("feeds/InvalidBytesInTwoEntries.xml")));
    EXPECT_EQ(titles(feed.entries),
              (std::vector<std::string>{"First", "Third", "Fifth \u2014 valid UTF-8"}));
    EXPECT_EQ(feed.unreadableEntries, 2u);
    EXPECT_EQ(feed.breakOff, std::nullopt);
    EXPECT_EQ(FeedParser::lossNote(feed, 0), "2 entries with unreadable text skipped");

    // Outside any entry a bad byte costs nothing; inside an empty entry's tag it costs the entry.
    const ParsedFeed channel =
        FeedParser::read("<rss><channel><title>Caf\xE9</title><item><title>Kept</title></item>"
                         "<item rdf:about=\"Caf\xE9\"/></channel></rss>");
    // The bad byte in the channel title costs nothing, but the one in the second item's attribute
    // drops that empty item. One entry is kept and one counted.
    EXPECT_EQ(titles(channel.entries), std::vector<std::string>{"Kept"});
    EXPECT_EQ(channel.unreadableEntries, 1u);
}

namespace {

// What a source makes of a document: the failure it reports, or the note on what was lost.
std::string outcome(const std::string& data) {
    // requireReadable turns a feed that fails as a whole into an HTTPError, and its message is
    // returned with a "fails: " prefix.
    const ParsedFeed feed = FeedParser::read(data);
    try {
        FeedParser::requireReadable(feed);
    } catch (const HTTPError& error) {
        return std::string("fails: ") + error.what();
    }
    // Items are built here only to learn untitledEntries, which lossNote joins with the unreadable
    // count and breakOff. When nothing was lost the note is empty and "no note" is returned.
    const FeedItems items =
        FeedParser::toItems(feed.entries, "s", "S", SourceTier::press, {}, false, now);
    return FeedParser::lossNote(feed, items.untitledEntries).value_or("no note");
}

// Like rss, but the XML declaration carries the given encoding and the rss element has no version
// attribute.
std::string declaredFeed(const std::string& encoding, const std::string& items) {
    return "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?><rss><channel>" + items +
           "</channel></rss>";
}

} // namespace

// A whole-feed failure comes from an unsupported declared encoding, from invalid text in every
// entry, or from a break before the first entry. Losses after some entries were read become a note
// instead. "utf8" is accepted as UTF-8. The "several reasons" note joins an empty item, an item
// whose title holds byte 0x01, and a trailing "<" left as an unclosed token, separated by
// semicolons with only the first part capitalised. HTML pages and empty bodies give neither a
// failure nor a note.
TEST(FeedParserTest, aFeedThatGivesLessThanItHoldsSaysWhy) {
    const auto fixture = [](const std::string& name) {
        return test::readFile(test::fixture("feeds/" + name));
    };
    const std::string item = "<item><title>t</title></item>";
    struct Case {
        const char* name;
        std::string data;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"whole feed", rss(item + item), "no note"},
        {"UTF-8 under another name", declaredFeed("utf8", "<item><title>\u00E9</title></item>"),
         "no note"},
        {"declared Shift_JIS", fixture("ShiftJisDeclared.xml"),
         "fails: Unsupported feed encoding Shift_JIS"},
        {"declared Big5", declaredFeed("Big5", item), "fails: Unsupported feed encoding Big5"},
        {"declared EUC-KR", declaredFeed("EUC-KR", item),
         "fails: Unsupported feed encoding EUC-KR"},
        {"unknown encoding name", declaredFeed("bogus", item),
         "fails: Unsupported feed encoding bogus"},
        {"undeclared Big5 text in every entry", rss("<item><title>\xA4\xA4\xA4\xE5</title></item>"),
         "fails: Feed text is not valid UTF-8"},
        {"broken before the first entry", rss("<title>a&nbsp;b</title>" + item),
         "fails: Unreadable feed: XML error at line 1, undefined entity"},
        {"entries without title or text", fixture("EntriesWithoutTitleOrLink.xml"),
         "1 entry without a title or link skipped"},
        {"undeclared entity after an entry", fixture("UndeclaredEntityOutsideCdata.xml"),
         "Later entries lost: XML error at line 9, undefined entity"},
        {"cut off", fixture("TruncatedAfterTwoItems.xml"),
         "Later entries lost: feed cut off at line 17"},
        {"several reasons", rss("<item/>" + item + "<item><title>\x01</title></item>") + "<",
         "1 entry without a title or link skipped; 1 entry with unreadable text skipped; later "
         "entries lost: XML error at line 1, unclosed token"},
        {"not a feed at all", "<html><body>Sign in</body></html>", "no note"},
        {"empty body", "", "no note"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(outcome(c.data), c.expected) << c.name;
    }
}

// The entry with neither title nor summary is dropped. Without a title, the first 140 characters
// of the summary stand in. The id is the source id, a colon, then the guid or, when there is
// neither guid nor link, the title. A missing date becomes now.
TEST(FeedParserTest, rawItemsFillTitleIdUrlAndDate) {
    const std::string data = test::readFile(test::fixture("feeds/EntriesWithoutTitleOrLink.xml"));
    const auto items =
        FeedParser::rawItems(data, "masto", "Mastodon", SourceTier::social, {}, false, now);
    ASSERT_EQ(items.size(), 3u); // the entry with neither title nor summary is dropped

    // No title: the summary's first 140 characters; the guid is both key and url.
    EXPECT_EQ(items[0].title, items[0].summary.substr(0, 140));
    EXPECT_EQ(items[0].title.size(), 140u);
    EXPECT_EQ(items[0].id, "masto:https://social.example/@user/1");
    EXPECT_EQ(items[0].url, "https://social.example/@user/1");
    EXPECT_EQ(items[0].published, now);
    EXPECT_TRUE(items[0].meta.empty());

    // Neither guid nor link: the title is the key and the url stays empty.
    EXPECT_EQ(items[1].id, "masto:Only a title");
    EXPECT_EQ(items[1].url, "");

    EXPECT_EQ(items[2].id, "masto:https://news.example/weather");
    EXPECT_EQ(items[2].sourceID, "masto");
    EXPECT_EQ(items[2].sourceName, "Mastodon");
    EXPECT_EQ(items[2].tier, SourceTier::social);
    EXPECT_EQ(items[2].published, utcTime(2025, 7, 21, 10, 11, 24));
}

// Keywords match title or summary without regard to case, also for accented uppercase letters, and
// any one keyword is enough: "WEATHER" and "hospital" keep two items. A keyword that matches
// nothing leaves nothing.
TEST(FeedParserTest, keywordFilterMatchesTitleOrSummaryInAnyCase) {
    const std::string data = test::readFile(test::fixture("feeds/EntriesWithoutTitleOrLink.xml"));
    const auto kept =
        FeedParser::rawItems(data, "s", "S", SourceTier::press, {"Ransomware"}, false, now);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].id, "s:https://social.example/@user/1");
    EXPECT_EQ(
        FeedParser::rawItems(data, "s", "S", SourceTier::press, {"WEATHER", "hospital"}, false, now)
            .size(),
        2u);
    const std::string accented =
        rss("<item><title>\u00C9CHEC de s\u00E9curit\u00E9</title></item>");
    EXPECT_EQ(
        FeedParser::rawItems(accented, "s", "S", SourceTier::press, {"\u00E9chec"}, false, now)
            .size(),
        1u);
    EXPECT_TRUE(
        FeedParser::rawItems(data, "s", "S", SourceTier::press, {"outage"}, false, now).empty());
}

namespace {

// Counts opening tags written as "<name>" or "<name ", so "</item>", "<items>" and a bare
// "<item/>" are not counted. Each search restarts one past the last hit.
std::size_t countOpenings(const std::string& data, const std::string& name) {
    std::size_t count = 0;
    for (const std::string& open : {"<" + name + ">", "<" + name + " "}) {
        for (auto pos = data.find(open); pos != std::string::npos; pos = data.find(open, pos + 1)) {
            ++count;
        }
    }
    return count;
}

// Lists regular files under the folder at any depth, sorted so results and failures come in the
// same order on every run.
std::vector<std::filesystem::path> documentsIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> out;
    for (const auto& file : std::filesystem::recursive_directory_iterator(folder)) {
        if (file.is_regular_file()) {
            out.push_back(file.path());
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

// Each corpus file must give as many entries as it has item and entry openings. Each entry needs a
// title or summary and, outside the listed files, a date. rawItems must keep every entry, each
// with a title and a date after 1995 and no later than the end of 2027.
TEST(FeedParserTest, realFeedsGiveEveryEntryWithTitleAndSaneDate) {
    // Dates in these are in forms no feed date format covers, or missing.
    const std::set<std::string> undated = {"heise_newsticker_rdf.xml", "cyberdash_crowdstrike.xml",
                                           "cyberdash_proofpoint.xml"};
    bool found = false;
    // A missing folder is passed over. The test is skipped only when none of the three folders is
    // found.
    for (const std::string folder : {"news", "mastodon", "gnews"}) {
        const auto path = test::corpusFile(folder);
        if (!path) {
            continue;
        }
        found = true;
        for (const auto& file : documentsIn(*path)) {
            SCOPED_TRACE(file.string());
            const std::string data = test::readFile(file);
            const auto entries = FeedParser::parse(data);
            EXPECT_EQ(entries.size(), countOpenings(data, "item") + countOpenings(data, "entry"));
            for (const auto& entry : entries) {
                EXPECT_FALSE(entry.title.empty() && entry.summary.empty());
                EXPECT_TRUE(entry.published || undated.contains(file.filename().string()))
                    << entry.title;
            }
            const auto items =
                FeedParser::rawItems(data, "corpus", "Corpus", SourceTier::press, {}, false, now);
            EXPECT_EQ(items.size(), entries.size());
            for (const auto& item : items) {
                EXPECT_FALSE(item.title.empty());
                EXPECT_GT(item.published, utcTime(1995, 1, 1)) << item.title;
                EXPECT_LE(item.published, utcTime(2027, 12, 31)) << item.title;
            }
        }
    }
    if (!found) {
        GTEST_SKIP() << "corpus not found at " KORVANE_CORPUS_DIR;
    }
}

// Only requires that odd files parse, that rawItems never gives more items than parse finds
// entries, and that no summary keeps the "executeMe" marker.
TEST(FeedParserTest, oddFeedsParseWithoutCrashing) {
    const auto folder = test::corpusFile("oddfeeds");
    if (!folder) {
        GTEST_SKIP() << "corpus not found at " KORVANE_CORPUS_DIR;
    }
    for (const auto& file : documentsIn(*folder)) {
        SCOPED_TRACE(file.string());
        const std::string data = test::readFile(file);
        const auto items =
            FeedParser::rawItems(data, "odd", "Odd", SourceTier::extra, {}, false, now);
        EXPECT_LE(items.size(), FeedParser::parse(data).size());
        for (const auto& item : items) {
            // The sanitizer samples hide scripts behind odd closing tags and comments.
            EXPECT_EQ(item.summary.find("executeMe"), std::string::npos) << item.summary;
        }
    }
}
