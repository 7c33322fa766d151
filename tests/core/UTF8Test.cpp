/*
 * Checks that UTF-8 repair replaces each maximal ill-formed subpart with U+FFFD, reports where
 * each replacement landed, and agrees with validation. Control characters other than tab and line
 * breaks are replaced only when refused.
 */
#include "text/UTF8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace korvane;

TEST(UTF8Test, repairReplacesEachMaximalSubpartAndTellsWhere) {
    struct Case {
        const char* name;
        std::string input;
        UTF8::Controls controls;
        std::string expected;
        // Byte offsets in the repaired output, not in the input: U+FFFD takes three bytes, so the
        // encoded surrogate's three bad bytes land at 0, 3 and 6.
        std::vector<std::size_t> replacedAt;
    };
    const auto refused = UTF8::Controls::refused;
    const auto allowed = UTF8::Controls::allowed;
    // In the last case, the refused 0x0B and 0x1B land at 2 and 5 (two ASCII bytes, then one
    // three-byte replacement), while DEL is expected to pass unchanged.
    const std::vector<Case> cases = {
        {"valid text is kept",
         "caf\u00E9 \U0001F600\t\r\n",
         refused,
         "caf\u00E9 \U0001F600\t\r\n",
         {}},
        {"stray byte among ASCII longer than a word",
         "abcdefgh\xFFijklmnop",
         allowed,
         "abcdefgh\uFFFDijklmnop",
         {8}},
        {"cut sequence at the end is one subpart", "a\xE2\x80", allowed, "a\uFFFD", {1}},
        {"overlong encoding", "\xC0\xAF", allowed, "\uFFFD\uFFFD", {0, 3}},
        {"encoded surrogate", "\xED\xA0\x80", allowed, "\uFFFD\uFFFD\uFFFD", {0, 3, 6}},
        {"beyond U+10FFFF",
         "\xF4\x90\x80\x80x",
         allowed,
         "\uFFFD\uFFFD\uFFFD\uFFFDx",
         {0, 3, 6, 9}},
        {"a control beside line breaks and tabs in one word",
         "a\tc\ndef\x01\rhijklmn",
         refused,
         "a\tc\ndef\uFFFD\rhijklmn",
         {7}},
        {"controls pass when allowed",
         "a\x01\x1B"
         "b",
         allowed,
         "a\x01\x1B"
         "b",
         {}},
        {"controls other than tab and line breaks are refused",
         "ab\x0B\x1B"
         "cdefghij\x7F",
         refused,
         "ab\uFFFD\uFFFDcdefghij\x7F",
         {2, 5}},
    };
    for (const auto& c : cases) {
        std::vector<std::size_t> at;
        EXPECT_EQ(UTF8::repaired(c.input, c.controls, &at), c.expected) << c.name;
        EXPECT_EQ(at, c.replacedAt) << c.name;
        // Validation must fail exactly for inputs that repair changed, and every repaired result
        // must itself validate when no controls are given.
        EXPECT_EQ(UTF8::isValid(c.input, c.controls), c.replacedAt.empty()) << c.name;
        EXPECT_TRUE(UTF8::isValid(c.expected)) << c.name;
    }
    // "abc" and the three-byte euro sign make six bytes; the cut two-byte tail after them is left
    // out.
    EXPECT_EQ(UTF8::validPrefix("abc\xE2\x82\xAC\xE2\x82"), 6u);
}
