// The hand-written count matcher against ICU's regular expression engine, which it stands in for
// on ASCII text: every match, its groups and its end must agree.
#include "text/CountMatch.hpp"

#include <gtest/gtest.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace korvane;
using namespace korvane::TextMatch;

namespace {

// One match as both matchers report it: the text of group 1, the text of group 2 or empty when
// that group took no part, and the end offset. Defaulted equality lets whole match lists be
// compared with EXPECT_EQ, and operator<< prints a differing list readably.
struct Found {
    std::string number;
    std::string unit;
    size_t end;

    bool operator==(const Found&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Found& f) {
    return out << "{" << f.number << ", " << f.unit << ", " << f.end << "}";
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Repeated find() of ICU, as the pattern was always run.
std::vector<Found> icuMatches(const icu::RegexPattern& pattern, const std::string& text) {
    // All texts here are ASCII, so each character is one UTF-16 unit and ICU's end offsets equal
    // byte offsets into the original string, matching the hand matcher's end.
    const icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(input, status));
    std::vector<Found> found;
    while (matcher->find(status)) {
        // start() gives -1 for a group that did not take part, and then the unit is recorded as
        // empty instead of reading the absent group.
        const bool hasUnit = matcher->start(2, status) >= 0;
        found.push_back({utf8(matcher->group(1, status)),
                         hasUnit ? utf8(matcher->group(2, status)) : std::string(),
                         static_cast<size_t>(matcher->end(status))});
    }
    // ICU calls do nothing once status holds an error, so the error persists through the loop and
    // one check after it covers every call.
    EXPECT_TRUE(U_SUCCESS(status));
    return found;
}

std::vector<Found> handMatches(const CountPattern& pattern, const std::string& text) {
    std::vector<Found> found;
    // Copies each hand match into a Found so both lists have the same shape and compare element by
    // element.
    for (const CountMatch& match : asciiCounts(text, pattern)) {
        found.push_back({std::string(match.number), std::string(match.unit), match.end});
    }
    return found;
}

std::unique_ptr<icu::RegexPattern> compiled(const CountPattern& pattern) {
    UErrorCode status = U_ZERO_ERROR;
    // The pattern's own regex text is compiled case-insensitively. A compile failure is reported,
    // but the pointer is still returned.
    std::unique_ptr<icu::RegexPattern> out(icu::RegexPattern::compile(
        icu::UnicodeString::fromUTF8(pattern.regex), UREGEX_CASE_INSENSITIVE, status));
    EXPECT_TRUE(U_SUCCESS(status));
    return out;
}

// Pieces that exercise every branch: grouped and decimal numbers, years, units glued to words or
// not, every ASCII blank and the control characters next to them, words, nouns in any case.
constexpr std::array<const char*, 52> pieces = {
    "1",       "12",       "123",     "1234",    "2026",       "1999",  "40000",   ",",
    ",000",    ",5",       ".",       ".5",      ".25",        " ",     " ",       "  ",
    "\t",      "\n",       "\v",      "\f",      "\r",         "\x1c",  "\x1f",    "-",
    "_",       "m",        "M",       "bn",      "Bn",         "k",     "K",       "million",
    "Billion", "THOUSAND", "users",   "USERS",   "records",    "of",    "the",     "x",
    "a1",      "people",   "devices", "Servers", "appliances", "hosts", "systems", "customer",
    "emails",  "rows",     "v",       "CVE-"};

std::string randomText(std::mt19937& random) {
    std::string text;
    // random() % 12 gives 0 to 11, so each text has 1 to 12 pieces. For example, "1", ",000" and
    // "users" join to "1,000users", a number glued to its noun.
    const size_t count = 1 + random() % 12;
    for (size_t i = 0; i < count; ++i) {
        text += pieces[random() % pieces.size()];
    }
    return text;
}

} // namespace

// Edge texts: groups of the wrong length, units glued to the number or noun, words between number
// and noun, digits inside identifiers, and a vertical tab or control byte before the noun. Each
// text runs against both patterns and is printed on any mismatch.
TEST(CountMatchTest, agreesWithICUOnChosenTexts) {
    const std::vector<std::string> texts = {
        "1,200 customers and 3.5 million users",
        "1,2345 users",
        "1,234,567,890 records",
        "1.5musers and 1.5m users",
        "5 big leaked users",
        "5 big old leaked users",
        "12 a b c users",
        "2.5 million hosts reachable, 3k Citrix appliances and 900 devices",
        "40,000 SERVERS EXPOSED",
        "Flaw in v4000 hits 1500 users; id_1500 users; CVE-2024-21410 users",
        "5 millionusers 6 kusers 7 k_users 8 bn-users",
        "1.2.3 users 1,23 users 1,234.5 users",
        "1500\vusers 1500\x1cusers",
    };
    // Each pattern is compiled once and reused for every text.
    const auto records = compiled(recordsCount);
    const auto devices = compiled(devicesCount);
    for (const auto& text : texts) {
        EXPECT_EQ(handMatches(recordsCount, text), icuMatches(*records, text)) << text;
        EXPECT_EQ(handMatches(devicesCount, text), icuMatches(*devices, text)) << text;
    }
}

TEST(CountMatchTest, agreesWithICUOnRandomTexts) {
    const auto records = compiled(recordsCount);
    const auto devices = compiled(devicesCount);
    // The fixed seed 7 gives the same 20000 texts on every run, so a failing text can be
    // reproduced. ASSERT stops at the first disagreement instead of flooding the output.
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i) {
        const std::string text = randomText(random);
        ASSERT_EQ(handMatches(recordsCount, text), icuMatches(*records, text)) << text;
        ASSERT_EQ(handMatches(devicesCount, text), icuMatches(*devices, text)) << text;
    }
}

// findDigit returns the index of the first ASCII digit at or after from, or npos when there is
// none.
TEST(CountMatchTest, findDigitSkipsBytesBeyondASCII) {
    // 0xB0 to 0xB9 are '0' to '9' with bit 7 set: no digits.
    const std::string high = "\xB0\xB1\xB2\xB3\xB4\xB5\xB6\xB7\xB8\xB9";
    struct Case {
        std::string text;
        size_t from;
        size_t expected;
    };
    // Traced cases: from 1 in "0123" lands on '1' at index 1. From 10 in "a1b2..." it skips 'f' at
    // 10 and stops at '6' at 11. In high + "x0", ten high bytes and 'x' put '0' at index 11.
    const std::vector<Case> cases = {
        {"", 0, std::string::npos},
        {"abcdefghijklmnopqrstuvwxyz/:", 0, std::string::npos},
        {high + high, 0, std::string::npos},
        {"abcdefgh9", 0, 8},
        {high + "x0", 0, 11},
        {"0123", 1, 1},
        {"a1b2c3d4e5f6g7h8", 9, 9},
        {"a1b2c3d4e5f6g7h8", 10, 11},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(findDigit(c.text, c.from), c.expected) << c.text << " from " << c.from;
    }
}
