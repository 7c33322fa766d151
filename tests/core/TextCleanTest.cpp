#include "text/TextClean.hpp"

#include <gtest/gtest.h>
#include <unicode/brkiter.h>
#include <unicode/regex.h>
#include <unicode/ustring.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace korvane;

namespace {

struct Case {
    const char* name;
    std::string input;
    std::string expected;
};

bool isValidUTF8(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8(nullptr, 0, &length, text.data(), int32_t(text.size()), &status);
    return status != U_INVALID_CHAR_FOUND && status != U_ILLEGAL_CHAR_FOUND;
}

std::string repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

std::unique_ptr<icu::RegexPattern> compile(const char16_t* pattern, uint32_t flags = 0) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(icu::UnicodeString(pattern), flags, status));
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    return compiled;
}

template <typename Emit>
icu::UnicodeString rewrite(const icu::UnicodeString& text, const icu::RegexPattern& pattern,
                           Emit&& emit) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(text, status));
    icu::UnicodeString out;
    int32_t copied = 0;
    while (matcher->find(status)) {
        out.append(text, copied, matcher->start(status) - copied);
        emit(text.tempSubStringBetween(matcher->start(status), matcher->end(status)), out);
        copied = matcher->end(status);
    }
    out.append(text, copied, text.length() - copied);
    return out;
}

icu::UnicodeString replaceAll(const icu::UnicodeString& text, const icu::RegexPattern& pattern,
                              const icu::UnicodeString& replacement) {
    return rewrite(text, pattern, [&](const icu::UnicodeString&, icu::UnicodeString& out) {
        out.append(replacement);
    });
}

// The cleaning steps written directly with the ICU regular expressions they stand for; each
// reference is decoded on its own, so this checks where the references are found.
std::string icuPlain(const std::string& text) {
    static const auto block = compile(u"<(script|style)[^>]*>.*?</\\1([\\t\\n\\f\\r /][^>]*)?>",
                                      UREGEX_CASE_INSENSITIVE | UREGEX_DOTALL);
    static const auto br = compile(u"</?(p|br|div|li|h[1-6])[^>]*>", UREGEX_CASE_INSENSITIVE);
    static const auto tag = compile(u"<[^>]*>");
    static const auto entity = compile(u"&(#[xX][0-9a-fA-F]+|#[0-9]+|[a-zA-Z]+);");
    static const auto space = compile(u"\\s+");
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
    u = replaceAll(u, *block, u" ");
    u = replaceAll(u, *br, u" ");
    u = replaceAll(u, *tag, u"");
    u = rewrite(u, *entity, [](const icu::UnicodeString& reference, icu::UnicodeString& out) {
        std::string utf8;
        out.append(
            icu::UnicodeString::fromUTF8(TextClean::decodeEntities(reference.toUTF8String(utf8))));
    });
    if (u.indexOf(u'<') >= 0 && u.indexOf(u'>') >= 0) {
        u = replaceAll(u, *tag, u"");
    }
    u = replaceAll(u, *space, u" ");
    if (u.startsWith(u" ")) {
        u.remove(0, 1);
    }
    if (u.endsWith(u" ")) {
        u.truncate(u.length() - 1);
    }
    std::string out;
    return u.toUTF8String(out);
}

} // namespace

TEST(TextCleanTest, plainTurnsMarkupIntoOneLine) {
    const std::vector<Case> cases = {
        {"paragraph with nbsp and bold", "<p>word&nbsp;<b>bold</b></p>", "word bold"},
        {"script over several lines with tags in its code",
         "a<script type=\"text/javascript\">\nif (x < 1) {\n  s = '<b>';\n}\n</script>b", "a b"},
        {"style closed in another letter case", "a<STYLE>p { color: red }</style>b", "a b"},
        {"script and style never pair up", "a<script>x</style>b", "axb"},
        {"closing tags with blanks or a slash before the bracket",
         "a<script\n>f()</script\n\n>b<style>p{}</style foo>c<script>g()</script/>d"
         "<script>h()</scripts>",
         "a b c dh()"},
        {"block tags become blanks, inline tags vanish",
         "one<br/>two<P>three</p><li>four</li><H2>five</h2>s<i>i</i>x",
         "one two three four five six"},
        {"tags written as entities", "&lt;b&gt;word&lt;/b&gt;", "word"},
        {"a lone lt entity stays", "1 &lt; 2", "1 < 2"},
        {"a lone gt entity stays", "2 &gt; 1", "2 > 1"},
        {"an unclosed tag stays", "a <b c", "a <b c"},
        {"white space of all kinds collapses and is trimmed",
         " \t a \r\n\n b\u00A0\u2003\u3000c\u2028 ", "a b c"},
        {"CDATA-style HTML with a footer",
         "<p>Attack on <a href=\"https://x.example/?a=1&amp;b=2\">X</a>.</p>\n<p>The post "
         "appeared first on Y.</p>",
         "Attack on X. The post appeared first on Y."},
        {"non-ASCII text is kept", "Lelie zorggroep \u2014 \u6F22\u5B57 \U0001F469\u200D\U0001F467",
         "Lelie zorggroep \u2014 \u6F22\u5B57 \U0001F469\u200D\U0001F467"},
        {"empty", "", ""},
        {"white space only", " \n\t ", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextClean::plain(c.input), c.expected) << c.name;
    }
}

TEST(TextCleanTest, decodeEntitiesReplacesOnlyKnownAndValidReferences) {
    const std::vector<Case> cases = {
        {"decimal and both hex forms", "&#65;&#x42;&#X43;", "ABC"},
        {"leading zeros", "&#0065;", "A"},
        {"supplementary plane", "&#128512;&#x1F600;", "\U0001F600\U0001F600"},
        {"last scalar value", "&#x10FFFF;", "\U0010FFFF"},
        {"surrogate stays", "&#xD800;", "&#xD800;"},
        {"beyond Unicode stays", "&#x110000;", "&#x110000;"},
        {"beyond 32 bits stays", "&#4294967361;", "&#4294967361;"},
        {"named in another case through the lower-case lookup", "&Copy; &AMP;", "\u00A9 &"},
        {"nbsp is an ordinary blank", "a&nbsp;b", "a b"},
        {"typographic names", "&ndash;&mdash;&hellip;&lsquo;&rsquo;&ldquo;&rdquo;",
         "\u2013\u2014\u2026\u2018\u2019\u201C\u201D"},
        {"xml names", "&quot;&apos;&lt;&gt;", "\"'<>"},
        {"unknown name stays", "&eacute; &trade;", "&eacute; &trade;"},
        {"no semicolon stays", "AT&T &amp", "AT&T &amp"},
        {"one pass only", "&amp;lt;", "&lt;"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextClean::decodeEntities(c.input), c.expected) << c.name;
    }
}

TEST(TextCleanTest, limitCountsCharactersAndMarksTheCut) {
    const std::string a500 = repeat("a", 500);
    EXPECT_EQ(TextClean::plain(a500, 400), repeat("a", 399) + "\u2026");
    EXPECT_EQ(TextClean::plain(repeat("a", 400), 400), repeat("a", 400));
    // Blanks before the mark go.
    EXPECT_EQ(TextClean::plain(repeat("a", 398) + " " + repeat("b", 100), 400),
              repeat("a", 398) + "\u2026");
    // A character is a grapheme cluster, whatever its bytes or code points.
    const std::string family = "\U0001F469\u200D\U0001F469\u200D\U0001F467";
    EXPECT_EQ(TextClean::plain(repeat(family, 10), 5), repeat(family, 4) + "\u2026");
    EXPECT_EQ(TextClean::plain(repeat("e\u0301", 5), 5), repeat("e\u0301", 5));
    EXPECT_EQ(TextClean::plain(repeat("e\u0301", 6), 5), repeat("e\u0301", 4) + "\u2026");
    // Characters of many bytes each, so the cut lies far into the text.
    const std::string heavy = "e" + repeat("\u0301", 30);
    EXPECT_EQ(TextClean::plain(repeat(heavy + " ", 500), 400),
              repeat(heavy + " ", 199) + heavy + "\u2026");
    EXPECT_EQ(TextClean::plain(repeat("a", 400) + std::string(5000, ' ') + "\n", 400),
              repeat("a", 400));
    // The limit counts the cleaned text, not the markup.
    EXPECT_EQ(TextClean::plain("<p>" + repeat("x", 10) + "</p>", 10), repeat("x", 10));
    EXPECT_EQ(TextClean::plain("ab", 1), "\u2026");
    EXPECT_EQ(TextClean::plain("ab", 0), "\u2026");
}

TEST(TextCleanTest, prefixAndTrimmedWorkOnCharacters) {
    EXPECT_EQ(TextClean::prefix("abc", 2), "ab");
    EXPECT_EQ(TextClean::prefix("abc", 10), "abc");
    EXPECT_EQ(TextClean::prefix("e\u0301x", 1), "e\u0301");
    EXPECT_EQ(TextClean::prefix("a\r\nb", 2), "a\r\n");
    EXPECT_EQ(TextClean::trimmed(" \u00A0\u3000 a b \u2029\n"), "a b");
    EXPECT_EQ(TextClean::trimmed("\u200Bx\u200B"), "\u200Bx\u200B"); // zero width is no space
    EXPECT_EQ(TextClean::trimmed("\xE2\x80"), "\xE2\x80");
    EXPECT_EQ(TextClean::trimmed(""), "");
}

// Characters are grapheme clusters as ICU's character break iterator finds them, whatever short
// cuts the counting takes.
TEST(TextCleanTest, charactersAreGraphemeClusters) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    ASSERT_TRUE(U_SUCCESS(status));
    for (UChar32 c = 0; c < 0x10000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) {
            continue;
        }
        icu::UnicodeString u(u"a");
        u.append(c).append(c).append(u"\u2014\u00E9b");
        iterator->setText(u);
        iterator->first();
        std::string text;
        u.toUTF8String(text);
        for (int32_t count = 1; count <= 5; ++count) {
            const int32_t boundary = iterator->next();
            std::string expected;
            u.tempSubString(0, boundary == icu::BreakIterator::DONE ? u.length() : boundary)
                .toUTF8String(expected);
            ASSERT_EQ(TextClean::prefix(text, std::size_t(count)), expected)
                << "U+" << std::hex << c << " count " << count;
        }
    }
}

// The white-space rule must be exactly the regular-expression dialect's \s.
TEST(TextCleanTest, whiteSpaceIsTheRegexWhiteSpaceClass) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::RegexPattern> space(icu::RegexPattern::compile(u"\\s", 0, status));
    ASSERT_TRUE(U_SUCCESS(status));
    const std::unique_ptr<icu::RegexMatcher> matcher(space->matcher(status));
    for (UChar32 c = 0; c < 0x110000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) {
            continue;
        }
        const icu::UnicodeString u(c);
        matcher->reset(u);
        std::string character;
        u.toUTF8String(character);
        const std::string expected = matcher->matches(status) ? "a b" : "a" + character + "b";
        ASSERT_EQ(TextClean::plain("a" + character + "b"), expected) << "U+" << std::hex << c;
    }
}

TEST(TextCleanTest, invalidUtf8BecomesReplacementCharacters) {
    const std::vector<Case> cases = {
        {"stray byte",
         "a\xFF"
         "b",
         "a\uFFFD"
         "b"},
        {"cut sequence at the end", "a\xE2\x80", "a\uFFFD"},
        {"overlong encoding", "\xC0\xAF", "\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextClean::plain(c.input), c.expected) << c.name;
        // The markup path must agree with the plain-text path.
        EXPECT_EQ(TextClean::plain("<i>" + c.input + "</i>"), c.expected) << c.name;
        EXPECT_EQ(TextClean::decodeEntities(c.input + "&amp;"), c.expected + "&") << c.name;
        EXPECT_EQ(TextClean::decodeEntities(c.input), c.expected) << c.name;
        EXPECT_TRUE(isValidUTF8(TextClean::plain(c.input + c.input, 2))) << c.name;
        EXPECT_TRUE(isValidUTF8(TextClean::prefix(c.input, 1))) << c.name;
    }
}

// Random texts built from markup fragments, including the characters that ICU's case folding
// turns into the letters of tag names (long s, st ligatures).
TEST(TextCleanTest, plainAgreesWithTheRegularExpressions) {
    const std::vector<std::string> fragments = {
        "<",           ">",           "/",         "</",     "script", "SCRIPT", "Style",  "style",
        "\u017Fcript", "\uFB06yle",   "\uFB05yle", "\u017F", "\u00DF", "\u212A", "p",      "P",
        "pre",         "br",          "BR",        "div",    "LI",     "h1",     "H6",     "h7",
        "b",           "a href='x'",  "&",         "#",      "#x",     "x",      "X",      "amp",
        "AMP",         "lt",          "gt",        "nbsp",   "Copy",   ";",      "65",     "1F600",
        "D800",        "99999999999", " ",         "\n",     "\u00A0", "\u3000", "\u0130", "\u6F22",
        "\U0001F600",  "e\u0301",
    };
    std::mt19937 random(20261216);
    std::uniform_int_distribution<std::size_t> pick(0, fragments.size() - 1);
    std::uniform_int_distribution<int> length(0, 16);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        for (int i = length(random); i > 0; --i) {
            text += fragments[pick(random)];
        }
        ASSERT_EQ(TextClean::plain(text), icuPlain(text)) << text;
    }
}

// A backtracking matcher needs quadratic time for these; they must come back promptly.
TEST(TextCleanTest, unclosedMarkupIsHandledInOnePass) {
    const std::string unclosed = repeat("<script <style <br <a &#x1 ", 100000);
    EXPECT_EQ(TextClean::plain(unclosed), unclosed.substr(0, unclosed.size() - 1));
    EXPECT_EQ(TextClean::plain(repeat("<script>a", 100000) + "</style>"), repeat("a", 100000));
}
