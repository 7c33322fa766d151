#include "text/TextClean.hpp"

#include "text/UTF8.hpp"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

namespace korvane::TextClean {

namespace {

// The markup patterns are the ICU regular expressions
//   block  <(script|style)[^>]*>.*?</\1([\t\n\f\r /][^>]*)?>
//                                            case-insensitive, dot matches line breaks
//   br     </?(p|br|div|li|h[1-6])[^>]*>     case-insensitive
//   tag    <[^>]*>
//   entity &(#[xX][0-9a-fA-F]+|#[0-9]+|[a-zA-Z]+);
// matched by hand on UTF-8: ICU backtracks over every "<" that has no ">" after it, which is
// quadratic (a 60 kB run of "<a " takes seconds), and it would need a UTF-16 copy of each text.

struct Match {
    std::size_t begin;
    std::size_t end;
};

// Rewrites text by replacing the leftmost non-overlapping matches that find returns (given the
// position to search from) with what emit appends; absent when nothing matched.
template <typename Find, typename Emit>
std::optional<std::string> rewrite(std::string_view text, Find&& find, Emit&& emit) {
    std::optional<std::string> out;
    std::size_t copied = 0;
    while (const std::optional<Match> match = find(copied)) {
        if (!out) {
            out.emplace();
            out->reserve(text.size());
        }
        out->append(text, copied, match->begin - copied);
        emit(*match, *out);
        copied = match->end;
    }
    if (out) {
        out->append(text, copied);
    }
    return out;
}

// Characters whose full case folding is plain ASCII letters, as ICU's case-insensitive matching
// compares them.
struct Folding {
    std::string_view utf8;
    std::string_view folded;
};
constexpr std::array<Folding, 11> asciiFoldings = {{
    {"\u00DF", "ss"},
    {"\u017F", "s"},
    {"\u1E9E", "ss"},
    {"\u212A", "k"},
    {"\uFB00", "ff"},
    {"\uFB01", "fi"},
    {"\uFB02", "fl"},
    {"\uFB03", "ffi"},
    {"\uFB04", "ffl"},
    {"\uFB05", "st"},
    {"\uFB06", "st"},
}};

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// The end of name (lower-case ASCII) matched case-insensitively at pos, or absent. A folded
// character must fit wholly inside the name.
std::optional<std::size_t> matchName(std::string_view s, std::size_t pos, std::string_view name) {
    std::size_t k = 0;
    while (k < name.size()) {
        if (pos >= s.size()) {
            return std::nullopt;
        }
        if (uint8_t(s[pos]) < 0x80) {
            if (asciiLower(s[pos]) != name[k]) {
                return std::nullopt;
            }
            ++pos;
            ++k;
            continue;
        }
        const auto folding =
            std::find_if(asciiFoldings.begin(), asciiFoldings.end(), [&](const Folding& f) {
                return s.substr(pos).starts_with(f.utf8) && name.substr(k).starts_with(f.folded);
            });
        if (folding == asciiFoldings.end()) {
            return std::nullopt;
        }
        pos += folding->utf8.size();
        k += folding->folded.size();
    }
    return pos;
}

constexpr std::size_t npos = std::string_view::npos;

std::optional<Match> findTag(std::string_view s, std::size_t from) {
    const std::size_t open = s.find('<', from);
    const std::size_t close = open == npos ? npos : s.find('>', open + 1);
    if (close == npos) {
        return std::nullopt;
    }
    return Match{open, close + 1};
}

// The end of one of the line-breaking element names at pos, or absent. Only ASCII letters can
// match: no other character's case folding fits inside these names.
std::optional<std::size_t> lineBreakName(std::string_view s, std::size_t pos) {
    const auto at = [&](std::size_t k) { return k < s.size() ? asciiLower(s[k]) : '\0'; };
    switch (at(pos)) {
    case 'p':
        return pos + 1;
    case 'b':
        return at(pos + 1) == 'r' ? std::optional(pos + 2) : std::nullopt;
    case 'd':
        return at(pos + 1) == 'i' && at(pos + 2) == 'v' ? std::optional(pos + 3) : std::nullopt;
    case 'l':
        return at(pos + 1) == 'i' ? std::optional(pos + 2) : std::nullopt;
    case 'h':
        return at(pos + 1) >= '1' && at(pos + 1) <= '6' ? std::optional(pos + 2) : std::nullopt;
    default:
        return std::nullopt;
    }
}

std::optional<Match> findLineBreakTag(std::string_view s, std::size_t from) {
    for (std::size_t open = s.find('<', from); open != npos; open = s.find('<', open + 1)) {
        const std::size_t nameStart =
            open + 1 < s.size() && s[open + 1] == '/' ? open + 2 : open + 1;
        if (const auto nameEnd = lineBreakName(s, nameStart)) {
            const std::size_t close = s.find('>', *nameEnd);
            if (close == npos) {
                return std::nullopt; // no ">" left for any later tag either
            }
            return Match{open, close + 1};
        }
    }
    return std::nullopt;
}

// Script and style elements with their content. Once an element name has no closing tag after
// some point, no later opening of that name can have one, which keeps the search linear.
class BlockFinder {
public:
    explicit BlockFinder(std::string_view s)
        : m_s(s) {}

    std::optional<Match> operator()(std::size_t from) {
        for (std::size_t open = m_s.find('<', from); open != npos; open = m_s.find('<', open + 1)) {
            // Both names start with "s"; other ASCII never folds to it.
            const uint8_t first = open + 1 < m_s.size() ? uint8_t(m_s[open + 1]) : 0;
            if (first < 0x80 && first != 's' && first != 'S') {
                continue;
            }
            for (std::size_t i = 0; i < names.size(); ++i) {
                if (m_unclosed[i]) {
                    continue;
                }
                const auto nameEnd = matchName(m_s, open + 1, names[i]);
                if (!nameEnd) {
                    continue;
                }
                const std::size_t openEnd = m_s.find('>', *nameEnd);
                if (openEnd == npos) {
                    return std::nullopt;
                }
                if (const auto end = closingEnd(openEnd + 1, names[i])) {
                    return Match{open, *end};
                }
                m_unclosed[i] = true;
            }
        }
        return std::nullopt;
    }

private:
    static constexpr std::array<std::string_view, 2> names = {"script", "style"};

    std::optional<std::size_t> closingEnd(std::size_t from, std::string_view name) const {
        for (std::size_t open = m_s.find("</", from); open != npos;
             open = m_s.find("</", open + 1)) {
            const auto nameEnd = matchName(m_s, open + 2, name);
            if (!nameEnd || *nameEnd == m_s.size()) {
                continue;
            }
            if (m_s[*nameEnd] == '>') {
                return *nameEnd + 1;
            }
            // Browsers also end the element at "</script" + blank or slash + anything up to ">".
            if (std::string_view("\t\n\f\r /").find(m_s[*nameEnd]) != npos) {
                const std::size_t close = m_s.find('>', *nameEnd);
                if (close == npos) {
                    return std::nullopt; // no ">" left for any later closing tag either
                }
                return close + 1;
            }
        }
        return std::nullopt;
    }

    std::string_view m_s;
    std::array<bool, 2> m_unclosed{};
};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A reference with its body (the text between "&" and ";").
std::optional<Match> findEntity(std::string_view s, std::size_t from) {
    for (std::size_t amp = s.find('&', from); amp != npos; amp = s.find('&', amp + 1)) {
        std::size_t i = amp + 1;
        const auto run = [&](bool (*accept)(char)) {
            const std::size_t start = i;
            while (i < s.size() && accept(s[i])) {
                ++i;
            }
            return i > start;
        };
        bool body;
        if (i < s.size() && s[i] == '#') {
            ++i;
            if (i < s.size() && (s[i] == 'x' || s[i] == 'X')) {
                ++i;
                body = run(isHexDigit);
            } else {
                body = run(isDigit);
            }
        } else {
            body = run(isAsciiLetter);
        }
        if (body && i < s.size() && s[i] == ';') {
            return Match{amp, i + 1};
        }
    }
    return std::nullopt;
}

struct NamedEntity {
    std::string_view name;
    std::string_view replacement;
};

constexpr std::array<NamedEntity, 14> named = {{
    {"amp", "&"},
    {"lt", "<"},
    {"gt", ">"},
    {"quot", "\""},
    {"apos", "'"},
    {"nbsp", " "},
    {"ndash", "\u2013"},
    {"mdash", "\u2014"},
    {"hellip", "\u2026"},
    {"rsquo", "\u2019"},
    {"lsquo", "\u2018"},
    {"ldquo", "\u201C"},
    {"rdquo", "\u201D"},
    {"copy", "\u00A9"},
}};

std::optional<std::string_view> lookupNamed(std::string_view name) {
    for (const auto& entry : named) {
        if (entry.name == name) {
            return entry.replacement;
        }
    }
    return std::nullopt;
}

std::optional<std::string_view> namedReplacement(std::string_view name) {
    if (auto found = lookupNamed(name)) {
        return found;
    }
    constexpr std::size_t longestName = 6;
    if (name.size() > longestName) {
        return std::nullopt;
    }
    std::array<char, longestName> lower{};
    std::transform(name.begin(), name.end(), lower.begin(), asciiLower);
    return lookupNamed(std::string_view(lower.data(), name.size()));
}

int digitValue(char c) {
    if (isDigit(c)) {
        return c - '0';
    }
    return asciiLower(c) - 'a' + 10; // the body holds nothing but digits of its radix
}

// The scalar value a numeric reference names, or absent when it overflows 32 bits or is not a
// Unicode scalar value (a surrogate or beyond U+10FFFF).
std::optional<char32_t> numericReplacement(std::string_view body) {
    const bool hex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
    const uint64_t radix = hex ? 16 : 10;
    uint64_t value = 0;
    for (const char c : body.substr(hex ? 2 : 1)) {
        value = value * radix + uint64_t(digitValue(c));
        if (value > 0xFFFFFFFFu) {
            return std::nullopt;
        }
    }
    if (value >= 0x110000 || (value >= 0xD800 && value <= 0xDFFF)) {
        return std::nullopt;
    }
    return char32_t(value);
}

void appendUTF8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::optional<std::string> decodeEntitiesIn(std::string_view s) {
    return rewrite(
        s, [&](std::size_t from) { return findEntity(s, from); },
        [&](Match m, std::string& out) {
            const std::string_view reference = s.substr(m.begin, m.end - m.begin);
            const std::string_view body = reference.substr(1, reference.size() - 2);
            if (body.front() == '#') {
                if (const auto scalar = numericReplacement(body)) {
                    appendUTF8(out, *scalar);
                    return;
                }
            } else if (const auto replacement = namedReplacement(body)) {
                out += *replacement;
                return;
            }
            out += reference;
        });
}

template <typename Find>
std::optional<std::string> replaceAll(std::string_view s, Find&& find,
                                      std::string_view replacement) {
    return rewrite(s, std::forward<Find>(find),
                   [&](Match, std::string& out) { out += replacement; });
}

// Bytes that may begin a white-space character in UTF-8.
constexpr std::array<bool, 256> spaceLead = [] {
    std::array<bool, 256> table{};
    for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'}) {
        table[c] = true;
    }
    for (unsigned char c : {0xC2, 0xE1, 0xE2, 0xE3}) {
        table[c] = true;
    }
    return table;
}();

// Byte length of the white-space character at i, or 0. White space is the Unicode White_Space
// property, which is both ICU's \s and the set trimmed as blanks and line breaks.
std::size_t spaceAt(std::string_view s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return k < s.size() ? uint8_t(s[k]) : 0; };
    switch (byte(i)) {
    case ' ':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
        return 1;
    case 0xC2: // U+0085, U+00A0
        return byte(i + 1) == 0x85 || byte(i + 1) == 0xA0 ? 2 : 0;
    case 0xE1: // U+1680
        return byte(i + 1) == 0x9A && byte(i + 2) == 0x80 ? 3 : 0;
    case 0xE2: {
        const uint8_t b1 = byte(i + 1);
        const uint8_t b2 = byte(i + 2);
        if (b1 == 0x80) { // U+2000..U+200A, U+2028, U+2029, U+202F
            return (b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF ? 3 : 0;
        }
        return b1 == 0x81 && b2 == 0x9F ? 3 : 0; // U+205F
    }
    case 0xE3: // U+3000
        return byte(i + 1) == 0x80 && byte(i + 2) == 0x80 ? 3 : 0;
    default:
        return 0;
    }
}

// Length of the white-space character that ends at end, or 0.
std::size_t spaceBefore(std::string_view s, std::size_t end) {
    for (std::size_t length = 1; length <= 3 && length <= end; ++length) {
        if (spaceAt(s, end - length) == length) {
            return length;
        }
    }
    return 0;
}

struct Collapsed {
    std::string text;
    bool complete;
};

// Every run of white space becomes one blank, none at either end. Stops early once the result
// holds maxBytes or more, at the end of a run of other characters; the result is then a prefix
// of the whole one.
Collapsed collapseSpaces(std::string_view s, std::size_t maxBytes = npos) {
    std::string out(s.size(), '\0'); // never longer than the input
    char* const begin = out.data();
    char* o = begin;
    bool pendingSpace = false;
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t space = spaceLead[uint8_t(s[i])] ? spaceAt(s, i) : 0;
        if (space) {
            pendingSpace = true;
            i += space;
            continue;
        }
        if (std::size_t(o - begin) >= maxBytes) {
            break;
        }
        if (pendingSpace && o != begin) {
            *o++ = ' ';
        }
        pendingSpace = false;
        do {
            *o++ = s[i++];
        } while (i < s.size() && !spaceLead[uint8_t(s[i])]);
    }
    out.resize(std::size_t(o - begin));
    return {std::move(out), i == s.size()};
}

std::unique_ptr<icu::BreakIterator> makeCharacterIterator() {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) {
        // ICU's own break rules are missing: an installation defect.
        std::fprintf(stderr, "cannot build the character iterator: %s\n", u_errorName(status));
        std::abort();
    }
    return iterator;
}

// A code point that is a character on its own next to any other such code point: no grapheme
// rule joins Latin, the common punctuation or control characters, apart from CR LF.
bool standsAlone(char32_t c) {
    return (c < 0x300 && c != '\r') || (c >= 0x2010 && c <= 0x2027);
}

// The code point at pos of valid UTF-8 text and its length in bytes.
std::pair<char32_t, std::size_t> codePointAt(std::string_view s, std::size_t pos) {
    const auto byte = [&](std::size_t k) { return char32_t(uint8_t(s[pos + k]) & 0x3F); };
    const auto lead = uint8_t(s[pos]);
    if (lead < 0x80) {
        return {lead, 1};
    }
    if (lead < 0xE0) {
        return {char32_t(lead & 0x1F) << 6 | byte(1), 2};
    }
    if (lead < 0xF0) {
        return {char32_t(lead & 0x0F) << 12 | byte(1) << 6 | byte(2), 3};
    }
    return {char32_t(lead & 0x07) << 18 | byte(1) << 12 | byte(2) << 6 | byte(3), 4};
}

// Byte offsets of valid UTF-8 text after its first count characters (grapheme clusters) and
// after the character that follows them; the text's length where it ends first.
struct Boundaries {
    std::size_t afterCount;
    std::size_t afterNext;
};

Boundaries characterBoundaries(std::string_view s, std::size_t count) {
    Boundaries found{s.size(), s.size()};
    if (count >= s.size()) {
        return found; // no character is shorter than a byte
    }
    // Code point by code point while every one stands alone, which is most text.
    std::size_t pos = 0;
    for (std::size_t characters = 0;; ++characters) {
        if (characters == count) {
            found.afterCount = pos;
        }
        if (characters == count + 1) {
            found.afterNext = pos;
        }
        if (pos == s.size()) {
            return found;
        }
        const auto [c, length] = codePointAt(s, pos);
        if (!standsAlone(c)) {
            break;
        }
        if (characters == count + 1) {
            return found; // what follows cannot join the last character
        }
        pos += length;
    }
    thread_local const std::unique_ptr<icu::BreakIterator> iterator = makeCharacterIterator();
    UErrorCode status = U_ZERO_ERROR;
    icu::LocalUTextPointer utext(utext_openUTF8(nullptr, s.data(), int64_t(s.size()), &status));
    iterator->setText(utext.getAlias(), status);
    if (U_FAILURE(status)) {
        throw std::bad_alloc();
    }
    iterator->first();
    const int32_t afterCount = iterator->next(int32_t(count));
    if (afterCount != icu::BreakIterator::DONE) {
        found.afterCount = std::size_t(afterCount);
        const int32_t afterNext = iterator->next();
        found.afterNext = afterNext == icu::BreakIterator::DONE ? s.size() : std::size_t(afterNext);
    }
    return found;
}

// When text holds more than limit characters: its first limit - 1 characters without blanks
// and tabs at either end, followed by "…". Judged from text alone, the answer also holds for any
// longer text that text begins: a character boundary depends only on what precedes it and on the
// code point that follows it.
std::optional<std::string> cutAfter(std::string_view text, std::size_t limit) {
    if (limit == 0) {
        return text.empty() ? std::nullopt : std::optional<std::string>("\u2026");
    }
    const Boundaries boundaries = characterBoundaries(text, limit - 1);
    if (boundaries.afterNext == text.size()) {
        return std::nullopt;
    }
    std::string_view head = text.substr(0, boundaries.afterCount);
    const auto first = head.find_first_not_of(" \t");
    head = first == npos ? std::string_view() : head.substr(first);
    head = head.substr(0, head.find_last_not_of(" \t") + 1);
    return std::string(head) + "\u2026";
}

} // namespace

std::string plain(std::string_view input, std::optional<std::size_t> limit) {
    std::string repaired;
    std::string_view text = input;
    if (!UTF8::isValid(text)) {
        repaired = UTF8::repaired(text);
        text = repaired;
    }
    // Each step works on the latest text; a step that changes nothing copies nothing.
    std::string work;
    const auto apply = [&](std::optional<std::string> changed) {
        if (changed) {
            work = std::move(*changed);
            text = work;
        }
    };
    if (text.find('<') != npos) {
        BlockFinder findBlock(text);
        apply(replaceAll(text, findBlock, " "));
        apply(replaceAll(
            text, [&](std::size_t from) { return findLineBreakTag(text, from); }, " "));
        apply(replaceAll(
            text, [&](std::size_t from) { return findTag(text, from); }, ""));
    }
    apply(decodeEntitiesIn(text));
    // Tags that had been written as entities.
    if (text.find('<') != npos && text.find('>') != npos) {
        apply(replaceAll(
            text, [&](std::size_t from) { return findTag(text, from); }, ""));
    }
    if (!limit) {
        return collapseSpaces(text).text;
    }
    // A summary keeps a few hundred characters of what may be a whole article: collapse only as
    // much as the cut needs.
    std::size_t budget = *limit < npos / 8 ? 4 * *limit + 64 : npos;
    for (;;) {
        Collapsed collapsed = collapseSpaces(text, budget);
        if (auto cut = cutAfter(collapsed.text, *limit)) {
            return std::move(*cut);
        }
        if (collapsed.complete) {
            return std::move(collapsed.text);
        }
        budget = budget < npos / 2 ? budget * 2 : npos;
    }
}

std::string decodeEntities(std::string_view text) {
    std::string valid = UTF8::isValid(text) ? std::string(text) : UTF8::repaired(text);
    auto decoded = decodeEntitiesIn(valid);
    return decoded ? std::move(*decoded) : valid;
}

std::string prefix(std::string_view text, std::size_t count) {
    std::string valid = UTF8::isValid(text) ? std::string(text) : UTF8::repaired(text);
    valid.resize(characterBoundaries(valid, count).afterCount);
    return valid;
}

std::string_view trimmed(std::string_view text) {
    std::size_t begin = 0;
    while (const std::size_t length = spaceAt(text, begin)) {
        begin += length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        const std::size_t length = spaceBefore(text, end);
        if (length == 0) {
            break;
        }
        end -= length;
    }
    return text.substr(begin, end - begin);
}

} // namespace korvane::TextClean
