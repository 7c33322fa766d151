/*
 * Checks two text sanitisers against a table of tricky inputs and against every code point up to
 * U+206F. withoutControls drops control characters and folds line breaks, together with the blanks
 * around them, into single spaces. controlsReplaced keeps one U+FFFD per control and one space per
 * blank, so its output keeps the shape of the input. Both must leave no C0, DEL, C1 or bidi
 * embedding, override or isolate control, yet keep ordinary marks such as U+200F and U+200D.
 */
#include "text/SafeText.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace korvane;

namespace {

// One row per input, with the exact output expected from each function. Inputs such as "a\x7f" "b"
// are split into two literals because a \x escape takes every hex digit that follows it, so
// "\x7fb" would become a single out-of-range escape.
struct Case {
    std::string name;
    std::string input;
    std::string withoutControls;
    std::string replaced;
};

// Raw bytes a hostile source may send, and what each function makes of them.
const std::vector<Case> cases = {
    {"plain text is kept", "Acme breach: 1,000 records", "Acme breach: 1,000 records",
     "Acme breach: 1,000 records"},
    {"non-ASCII letters are kept", "Zürich café – 東京", "Zürich café – 東京",
     "Zürich café – 東京"},
    {"screen clear", "Acme\x1b[2J\x1b[Hbreach", "Acme[2J[Hbreach", "Acme\uFFFD[2J\uFFFD[Hbreach"},
    {"window title and bell", "\x1b]0;owned\x07Title", "]0;ownedTitle",
     "\uFFFD]0;owned\uFFFDTitle"},
    {"OSC 8 link", "\x1b]8;;file:///etc/passwd\x1b\\click\x1b]8;;\x1b\\",
     "]8;;file:///etc/passwd\\click]8;;\\",
     "\uFFFD]8;;file:///etc/passwd\uFFFD\\click\uFFFD]8;;\uFFFD\\"},
    {"forged line", "Headline\r\n2026-07-23  Critical  Fake", "Headline 2026-07-23  Critical  Fake",
     "Headline  2026-07-23  Critical  Fake"},
    {"blanks around a break become one", "A \t\n  B\n", "A B", "A     B "},
    {"C1 controls", "a\u0085b\u009bc\u0090d", "a bcd", "a b\uFFFDc\uFFFDd"},
    {"DEL",
     "a\x7f"
     "b",
     "ab", "a\uFFFDb"},
    {"line and paragraph separators", "a\u2028b\u2029c", "a b c", "a b c"},
    {"bidi embedding, override and isolate controls",
     "evil\u202Egnp.exe\u202C \u2066x\u2069 \u202Ay\u202B\u202D", "evilgnp.exe x y",
     "evil\uFFFDgnp.exe\uFFFD \uFFFDx\uFFFD \uFFFDy\uFFFD\uFFFD"},
    {"bidi marks and joiners are ordinary text", "a\u200Fb\u200Dc", "a\u200Fb\u200Dc",
     "a\u200Fb\u200Dc"},
    {"invalid UTF-8, an 8-bit CSI among it",
     "a\x9b"
     "2Jb\xff",
     "a\uFFFD2Jb\uFFFD", "a\uFFFD2Jb\uFFFD"},
    {"only controls", "\x1b\n\x07", "", "\uFFFD \uFFFD"},
};

} // namespace

TEST(SafeTextTest, controlCharactersAreRemovedAtIngestionAndReplacedWhenPrinted) {
    for (const Case& c : cases) {
        // Streaming c.name labels each failure, and EXPECT lets the loop go on past a mismatch, so
        // one run reports every failing row.
        EXPECT_EQ(SafeText::withoutControls(c.input), c.withoutControls) << c.name;
        EXPECT_EQ(SafeText::controlsReplaced(c.input), c.replaced) << c.name;
    }
}

TEST(SafeTextTest, everyCodePointBelowTheBidiRangeEndsUpPrintable) {
    // No byte below 0x20, no DEL, no C1 and no bidi control survives either function.
    std::string all;
    // Encodes each code point in UTF-8 by hand: one byte below 0x80, two below 0x800, three from
    // there up to 0x206F. That covers C1 and the bidi controls up to U+2069. Surrogates lie above
    // this range, so every sequence is valid. Starting at 1 keeps NUL out of the string.
    for (char32_t c = 1; c < 0x2070; ++c) {
        if (c < 0x80) {
            all += char(c);
        } else if (c < 0x800) {
            all += char(0xC0 | (c >> 6));
            all += char(0x80 | (c & 0x3F));
        } else {
            all += char(0xE0 | (c >> 12));
            all += char(0x80 | ((c >> 6) & 0x3F));
            all += char(0x80 | (c & 0x3F));
        }
    }
    for (const std::string& text :
         {SafeText::withoutControls(all), SafeText::controlsReplaced(all)}) {
        for (const char c : text) {
            // A per-byte check is enough for C0 and DEL, because in UTF-8 a byte below 0x80 only
            // ever stands for itself. The cast stops bytes of 0x80 and above from comparing as
            // negative.
            ASSERT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F);
        }
        // C1 and bidi controls take several bytes each, so they are searched for as whole
        // sequences. The list samples NEL, CSI and both ends of the bidi ranges.
        for (const char* banned : {"\u0085", "\u009B", "\u202A", "\u202E", "\u2066", "\u2069"}) {
            EXPECT_EQ(text.find(banned), std::string::npos) << banned;
        }
    }
}
