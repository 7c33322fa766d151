/*
 * Tests the TextMatch text helpers through tables of inputs and expected results, with each case's
 * name or text printed when it fails. The cases pin down the boundary rules of the plain term
 * test, the whole-word test and `any`, and how `tokenize` and `tokenViews` split text into
 * lower-case and original pairs. They also cover the stop-word filter of `significantTokens` and
 * the count extraction of `recordsMentioned` and `exposedDevices`. The last groups check CVE id
 * finding and Unicode lower-casing, including text with ill-formed UTF-8.
 */
#include "text/TextMatch.hpp"

#include <gtest/gtest.h>

using namespace korvane;
using TextMatch::Token;

namespace {

// Decomposed forms, so the combining marks are separate code points.
const std::string acuteE = "e\xCC\x81";     // e + U+0301
const std::string umlautU = "u\xCC\x88";    // u + U+0308
// A combining mark with no base character, used to test a mark at the very start of the text and
// right after a separator.
const std::string lonelyAcute = "\xCC\x81"; // U+0301

} // namespace

// The table fixes the rules of `contains`: the character before the match must not be a letter or
// digit, and a combining mark counts with the letter before it. A term of up to five characters
// also needs a non-word character after it, while a six-character term may begin a longer word.
// Length is counted in characters, not bytes, and a term that starts or ends with a non-letter
// skips that side's check.
TEST(TextMatchTest, termTestBoundaries) {
    struct Case {
        const char* name;
        std::string text;
        std::string term;
        bool expected;
    };
    // The first case shows the search goes on past a rejected match instead of stopping at the
    // first hit.
    const std::vector<Case> cases = {
        {"rejected inside a word, found later", "source rce", "rce", true},
        {"only inside a word", "sources", "rce", false},
        {"short term does not start a longer word", "rces", "rce", false},
        {"long term starts a longer word", "ransomwares", "ransomware", true},
        {"five characters keep the tail check", "patches", "patch", false},
        {"no head check for a leading non-letter", "x-ray", "-ray", true},
        {"no tail check for a trailing non-letter", "cve-2024", "cve-", true},
        {"whole text", "rce", "rce", true},
        {"digits join words", "rce2 2rce", "rce", false},
        {"upper-case term never matches lower-cased text", "acme ransomware", "Ransomware", false},
        {"empty term", "anything", "", false},
        {"empty text", "", "rce", false},
        {"letter before, precomposed",
         "\xC3\xBC"
         "ber",
         "ber", false},
        {"letter before, combining mark", umlautU + "ber", "ber", false},
        {"combining mark after continues the last letter", "rc" + acuteE + " x", "rce", false},
        {"combining mark after a separator starts nothing", "-" + lonelyAcute + "rce", "rce", true},
        {"mark at the start of the text", lonelyAcute + "rce", "rce", true},
        {"CJK letter before",
         "\xE6\x97\xA5\xE6\x9C\xAC"
         "rce",
         "rce", false},
        {"Arabic-Indic digit after", "rce\xD9\xA3", "rce", false},
        {"em dash separates", "rce\xE2\x80\x94x", "rce", true},
        {"five characters in more bytes keep the tail check",
         "\xC3\xB1"
         "and\xC3\xBA"
         "s",
         "\xC3\xB1"
         "and\xC3\xBA",
         false},
        {"six characters in more bytes start a longer word",
         "\xC3\xB1"
         "and\xC3\xBA"
         "xs",
         "\xC3\xB1"
         "and\xC3\xBA"
         "x",
         true},
        {"term ending in a decomposed letter is still short", "caf" + acuteE + "s", "caf" + acuteE,
         false},
    };
    for (const auto& c : cases) {
        // The case name follows the assertion so a failing row can be found in the table.
        EXPECT_EQ(TextMatch::contains(c.text, c.term), c.expected) << c.name;
    }
}

// Moving the term through offsets 0 to 39 inside runs of 40 dots puts the match, and the end of
// the text, at every byte alignment.
TEST(TextMatchTest, termTestWorksAtEveryOffsetOfLongTexts) {
    const std::string dots(40, '.');
    for (size_t offset = 0; offset < 40; ++offset) {
        const std::string before(offset, '.');
        EXPECT_TRUE(TextMatch::contains(before + "rce" + dots, "rce")) << offset;
        EXPECT_TRUE(TextMatch::contains(dots + before + "ransomware", "ransomware")) << offset;
        // The first "rce" fails the tail check because of the "x"; only the second, after the
        // comma, can pass.
        EXPECT_TRUE(TextMatch::contains(before + "rcex, rce" + dots, "rce")) << offset;
        // Each near hit fails on a different rule: "rxe" never matches, "rcex" fails the tail
        // check and "xrce" fails the head check.
        EXPECT_FALSE(TextMatch::contains(before + "rxe rcex xrce" + dots, "rce")) << offset;
        // The term is cut short by one letter at the very end of the text, so the search must not
        // read past the end.
        EXPECT_FALSE(TextMatch::contains(dots + before + "ransomwar", "ransomware")) << offset;
    }
}

TEST(TextMatchTest, anyTriesEveryTermAndIsFalseWhenEmpty) {
    EXPECT_FALSE(TextMatch::any("rce in the wild", {}));
    EXPECT_TRUE(TextMatch::any("rce in the wild", {"zero-day", "wild"}));
    // An empty term never matches, and "rce" fails the tail check in "rces", so `any` is false
    // although the list is not empty.
    EXPECT_FALSE(TextMatch::any("rces", {"rce", ""}));
}

TEST(TextMatchTest, tokenizeSplitsAtEveryNonLetterOrNumber) {
    // The ampersand and the apostrophe split words but digits join them, so "5G" is one token;
    // each token pairs its lower-cased form with the original spelling.
    EXPECT_EQ(TextMatch::tokenize("AT&T's 5G"),
              (std::vector<Token>{{"at", "AT"}, {"t", "T"}, {"s", "s"}, {"5g", "5G"}}));
    EXPECT_TRUE(TextMatch::tokenize(" --- ").empty());
    // A precomposed non-ASCII capital is lower-cased in the first member, while the second keeps
    // the original bytes.
    EXPECT_EQ(TextMatch::tokenize("\xC3\x89"
                                  "COLE Z\xC3\xBCrich"),
              (std::vector<Token>{{"\xC3\xA9"
                                   "cole",
                                   "\xC3\x89"
                                   "COLE"},
                                  {"z\xC3\xBCrich", "Z\xC3\xBCrich"}}));
    // Ill-formed bytes separate words instead of stopping the walk.
    EXPECT_EQ(TextMatch::tokenize("ab\xFF"
                                  "cd"),
              (std::vector<Token>{{"ab", "ab"}, {"cd", "cd"}}));
}

TEST(TextMatchTest, tokenizeKeepsGraphemeExtendersWithTheirCharacter) {
    const std::string cafe = "Caf" + acuteE;
    EXPECT_EQ(TextMatch::tokenize(cafe + " noir"),
              (std::vector<Token>{{"caf" + acuteE, cafe}, {"noir", "noir"}}));
    // A mark after a separator is no letter and starts no word.
    EXPECT_EQ(TextMatch::tokenize("a " + lonelyAcute + "b"),
              (std::vector<Token>{{"a", "a"}, {"b", "b"}}));
    // Devanagari vowel signs are spacing marks: one word, not four pieces.
    const std::string hindi = "\xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\xA8\xE0\xA5\x8D\xE0\xA4\xA6\xE0"
                              "\xA5\x80";
    // The Devanagari word is five code points, two of them vowel signs; together with "x" that
    // makes exactly two tokens.
    EXPECT_EQ(TextMatch::tokenize(hindi + " x").size(), 2u);
}

TEST(TextMatchTest, tokenViewsAreTheTokensOfTokenize) {
    // Lower-casing that changes the length (dotted capital I) must not shift the later words.
    const std::vector<std::string> texts = {"AT&T's 5G",
                                            "",
                                            " --- ",
                                            "\xC4\xB0stanbul Bank \xC3\x89"
                                            "COLE",
                                            "Caf" + acuteE + " noir",
                                            "ab\xFF"
                                            "cd ZZ"};
    // The buffer starts with unrelated content and is reused for every text, so no result may
    // depend on what an earlier call left in it.
    std::string buffer = "left over";
    for (const auto& text : texts) {
        std::vector<Token> viewed;
        for (const auto& token : TextMatch::tokenViews(text, buffer)) {
            // Each view is copied into a string inside the loop, so the comparison never relies on
            // a view after the buffer is reused.
            viewed.push_back({std::string(token.lower), std::string(token.orig)});
        }
        EXPECT_EQ(viewed, TextMatch::tokenize(text)) << text;
    }
}

TEST(TextMatchTest, significantTokensDropShortAndStopWords) {
    // Only tokens of at least four characters survive: "hit" and "the" are too short, and "with"
    // is long enough but is a stop word.
    EXPECT_EQ(TextMatch::significantTokens("Hackers hit the bank with data theft"),
              (std::unordered_set<std::string>{"hackers", "bank", "data", "theft"}));
    // Stop words are matched after lower-casing, so "Their", "ABOUT" and "Being" all go; the set
    // also removes the repeated "their".
    EXPECT_EQ(TextMatch::significantTokens("Their data, their rules: ABOUT Being hacked"),
              (std::unordered_set<std::string>{"data", "rules", "hacked"}));
    // Characters count, not bytes: "Ürün" has four, "cafe" + accent four, "ÉTÉ" three.
    EXPECT_EQ(
        TextMatch::significantTokens("\xC3\x9Cr\xC3\xBCn caf" + acuteE + " \xC3\x89T\xC3\x89"),
        (std::unordered_set<std::string>{"\xC3\xBCr\xC3\xBCn", "caf" + acuteE}));
}

TEST(TextMatchTest, recordsMentioned) {
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    const std::vector<Case> cases = {
        {"1,200 customers and 3.5 million users", 3'500'000},
        {"500 customers", std::nullopt},
        {"2 m records", 2'000'000},
        {"5M Customers", 5'000'000},
        {"1.2bn records", 1'200'000'000},
        {"40k user accounts", 40'000},
        {"12,000 of its customers", 12'000},
        {"no numbers here at all", std::nullopt},
        {"2 million", std::nullopt},
        // Digit runs glued to a word character or hyphen are identifiers, not counts.
        {"Exchange flaw CVE-2024-21410 exposes users", std::nullopt},
        {"Model X2000 users complain", std::nullopt},
        {"Flaw in v4000 hits 1500 users", 1500},
        // A year is no count, a year with a unit or separator is; a count too large to hold is
        // none.
        {"In 2026 users were told to reset passwords", std::nullopt},
        {"Since 1999 customers have trusted us", std::nullopt},
        {"2026 million records", 2'026'000'000},
        {"2,026 users", 2'026},
        {"id_1500 users", std::nullopt},
        {"1500 USERS", 1500},
        // Case-insensitive matching folds the long s onto "s".
        {"1500 u\xC5\xBF"
         "ers",
         1500},
        {"\xC3\xA9t\xC3\xA9: 1500 users", 1500},
        {"1500 of them", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextMatch::recordsMentioned(c.text), c.expected) << c.text;
    }
    // Three hundred nines times a billion cannot be held as a count, so the result is none rather
    // than an overflowed value.
    EXPECT_EQ(TextMatch::recordsMentioned(std::string(300, '9') + " billion records"),
              std::nullopt);
}

TEST(TextMatchTest, exposedDevices) {
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    const std::vector<Case> cases = {
        {"40,000 servers exposed", 40'000},
        {"40,000 servers patched", std::nullopt},
        {"2.5 million hosts reachable from the Internet", 2'500'000},
        {"Unpatched: 3k Citrix appliances and 900 devices", 3'000},
        {"0 vulnerable devices", std::nullopt},
        {"CVE-2024-3400 leaves firewall systems exposed", std::nullopt},
        {"40,000 SERVERS EXPOSED", 40'000},
        {"40,000 exposed", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextMatch::exposedDevices(c.text), c.expected) << c.text;
    }
}

TEST(TextMatchTest, cveIDsAsWrittenInTextOrder) {
    // Ids are returned with the case the text used and in text order; "CVE-24-1" fails because the
    // year needs four digits.
    EXPECT_EQ(TextMatch::cveIDs("cve-2024-1234, CVE-2023-45678 and CVE-24-1 (not one)"),
              (std::vector<std::string>{"cve-2024-1234", "CVE-2023-45678"}));
    EXPECT_TRUE(TextMatch::cveIDs("no identifiers").empty());
    // ASCII text has its own matcher: the same ids as ICU finds once the text goes beyond ASCII.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"CVE-20245-1234 cve-2024-123 CVE-2024-", {}},
        {"xCVE-2024-1234", {"CVE-2024-1234"}},
        {"CVE-2024-12345678CVE-2023-0001-CVE-2022-99999",
         {"CVE-2024-12345678", "CVE-2023-0001", "CVE-2022-99999"}},
        {"cVe-2024-1234a", {"cVe-2024-1234"}},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(TextMatch::cveIDs(text), expected) << text;
        // The appended accented word lies after every id, so the expected list stays the same when
        // the text is no longer ASCII.
        EXPECT_EQ(TextMatch::cveIDs(text + " caf\xC3\xA9"), expected) << text;
    }
}

TEST(TextMatchTest, lowerFollowsUnicode) {
    EXPECT_EQ(TextMatch::lower("ACME Bank"), "acme bank");
    // Every ASCII byte, eight at a time and in the tail: only A to Z change.
    std::string ascii;
    std::string expected;
    // Bytes 1 to 127 give a 127-byte string: fifteen blocks of eight and a tail of seven.
    for (int c = 1; c < 128; ++c) {
        ascii += static_cast<char>(c);
        expected += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    EXPECT_EQ(TextMatch::lower(ascii), expected);
    // The precomposed capitals À, É and Î map to their precomposed lower-case forms.
    EXPECT_EQ(TextMatch::lower("\xC3\x80\xC3\x89\xC3\x8E"), "\xC3\xA0\xC3\xA9\xC3\xAE"); // ÀÉÎ
    // Root locale: dotted capital I keeps its dot as a combining mark.
    EXPECT_EQ(TextMatch::lower("\xC4\xB0"), "i\xCC\x87");
    // The input holds ill-formed bytes and ends with a truncated lead byte; the test only checks
    // that no exception is thrown, not what comes back.
    EXPECT_NO_THROW(TextMatch::lower("bad \xFF\xFE bytes \xC3"));
}

// `containsWord` needs a boundary on both sides whatever the term's length, and it also works for
// multi-word terms such as "acme health".
TEST(TextMatchTest, wordTestNeverRunsOnIntoALongerWord) {
    struct Case {
        const char* text;
        const char* term;
        bool found;
    };
    const Case cases[] = {
        {"patch for cve-2026-1234 out", "cve-2026-1234", true},
        {"patch for cve-2026-12345 out", "cve-2026-1234", false},
        {"cve-2026-1234.", "cve-2026-1234", true},
        {"xcve-2026-1234", "cve-2026-1234", false},
        {"fortinetworks hit", "fortinet", false},
        {"fortinet's vpn", "fortinet", true},
        {"acme health confirms", "acme health", true},
        {"acme healthcare confirms", "acme health", false},
    };
    for (const auto& c : cases) {
        // Both the text and the term are printed because several rows share a term.
        EXPECT_EQ(TextMatch::containsWord(c.text, c.term), c.found) << c.text << " / " << c.term;
    }
    // The plain term test lets a long term run on, as the rule set's terms need.
    EXPECT_TRUE(TextMatch::contains("fortinetworks hit", "fortinet"));
}
