#include "text/TextMatch.hpp"

#include "text/CountMatch.hpp"
#include "text/Decimal.hpp"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvane::TextMatch {

namespace {

constexpr std::array<bool, 128> asciiAlnumTable = [] {
    std::array<bool, 128> table{};
    for (int c = 0; c < 128; ++c) {
        table[c] = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    }
    return table;
}();

bool isAscii(unsigned char c) {
    return c < 0x80;
}

} // namespace

// Eight bytes at a time: lower-casing and counting run this over every text of a window.
bool isAsciiText(std::string_view text) {
    constexpr uint64_t highBits = 0x8080808080808080ULL;
    uint64_t seen = 0;
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t word = 0;
        std::memcpy(&word, text.data() + i, 8);
        seen |= word;
    }
    for (; i < text.size(); ++i) {
        seen |= static_cast<unsigned char>(text[i]);
    }
    return (seen & highBits) == 0;
}

namespace {

// Lower-cases ASCII text in place, eight bytes at a time: every text of a window is lowered
// several times over.
void lowerAscii(std::string& text) {
    constexpr uint64_t ones = 0x0101010101010101ULL;
    char* data = text.data();
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t word = 0;
        std::memcpy(&word, data + i, 8);
        // Bytes below 0x80 cannot carry into their neighbours: bit 7 of each sum says >= 'A' and
        // > 'Z'.
        const uint64_t atLeastA = word + ones * (0x80 - 'A');
        const uint64_t aboveZ = word + ones * (0x80 - 'Z' - 1);
        word |= ((atLeastA & ~aboveZ) & ones * 0x80) >> 2;
        std::memcpy(data + i, &word, 8);
    }
    for (; i < text.size(); ++i) {
        if (data[i] >= 'A' && data[i] <= 'Z') {
            data[i] = static_cast<char>(data[i] - 'A' + 'a');
        }
    }
}

// Letter or number by general category; an ill-formed sequence (negative) is neither.
bool isAlnum(UChar32 c) {
    return c >= 0 && (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

// Code points that continue the user-perceived character before them.
bool isExtender(UChar32 c) {
    if (c < 0x80) {
        return false;
    }
    const auto gcb = u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK);
    return gcb == U_GCB_EXTEND || gcb == U_GCB_ZWJ || gcb == U_GCB_SPACING_MARK;
}

int32_t length(std::string_view text) {
    return static_cast<int32_t>(text.size());
}

UChar32 codePointAt(std::string_view text, int32_t pos) {
    UChar32 c = 0;
    U8_NEXT(text.data(), pos, length(text), c);
    return c;
}

// Whether the character that ends at byte `end` is a letter or number: the class of its base,
// found by stepping back over extenders.
bool alnumEndingAt(std::string_view text, size_t end) {
    const auto last = static_cast<unsigned char>(text[end - 1]);
    if (isAscii(last)) {
        return asciiAlnumTable[last];
    }
    auto pos = static_cast<int32_t>(end);
    while (pos > 0) {
        UChar32 c = 0;
        U8_PREV(text.data(), 0, pos, c);
        if (!isExtender(c)) {
            return isAlnum(c);
        }
    }
    return false; // only extenders: a lone mark is no letter
}

// Whether the code point at `pos` makes a letter or number, given that the character before it is
// one (an extender there continues that character).
bool alnumAfterAlnum(std::string_view text, size_t pos) {
    const auto first = static_cast<unsigned char>(text[pos]);
    if (isAscii(first)) {
        return asciiAlnumTable[first];
    }
    const UChar32 c = codePointAt(text, static_cast<int32_t>(pos));
    return isExtender(c) || isAlnum(c);
}

// text.find(term, from). The term test runs hundreds of terms over every item, so for terms of two
// bytes or more it first compares the term's first and last bytes against 16 positions at once
// and compares the rest only where both agree.
size_t findTerm(std::string_view text, std::string_view term, size_t from) {
#if defined(__SSE2__)
    const size_t size = term.size();
    if (size >= 2 && from < text.size() && text.size() - from >= size + 15) {
        const char* data = text.data();
        const size_t lastStart = text.size() - size;
        const __m128i first = _mm_set1_epi8(term.front());
        const __m128i last = _mm_set1_epi8(term.back());
        for (; from + 15 <= lastStart; from += 16) {
            const auto* heads = reinterpret_cast<const __m128i*>(data + from);
            const auto* tails = reinterpret_cast<const __m128i*>(data + from + size - 1);
            auto candidates = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(_mm_loadu_si128(heads), first),
                                                _mm_cmpeq_epi8(_mm_loadu_si128(tails), last))));
            while (candidates != 0) {
                const size_t pos = from + static_cast<size_t>(__builtin_ctz(candidates));
                if (std::memcmp(data + pos + 1, term.data() + 1, size - 2) == 0) {
                    return pos;
                }
                candidates &= candidates - 1;
            }
        }
    }
#endif
    return text.find(term, from);
}

bool startsWithAlnum(std::string_view text) {
    const auto first = static_cast<unsigned char>(text.front());
    if (isAscii(first)) {
        return asciiAlnumTable[first];
    }
    return isAlnum(codePointAt(text, 0));
}

// Calls onRun with each maximal run of ASCII letters and digits.
template <typename OnRun>
void forEachAsciiRun(std::string_view text, OnRun onRun) {
    const char* at = text.data();
    const char* const end = at + text.size();
    while (at < end) {
        while (at < end && !asciiAlnumTable[static_cast<unsigned char>(*at)]) {
            ++at;
        }
        const char* const start = at;
        while (at < end && asciiAlnumTable[static_cast<unsigned char>(*at)]) {
            ++at;
        }
        if (at > start) {
            onRun(std::string_view(start, static_cast<size_t>(at - start)));
        }
    }
}

} // namespace

std::string_view nextAsciiWord(std::string_view text, size_t& from) {
    const char* at = text.data() + std::min(from, text.size());
    const char* const end = text.data() + text.size();
    while (at < end && !asciiAlnumTable[static_cast<unsigned char>(*at)]) {
        ++at;
    }
    const char* const start = at;
    while (at < end && asciiAlnumTable[static_cast<unsigned char>(*at)]) {
        ++at;
    }
    from = static_cast<size_t>(at - text.data());
    return {start, static_cast<size_t>(at - start)};
}

namespace {

// Calls onRun with each maximal run of letter-or-number characters, as written.
template <typename OnRun>
void forEachRun(std::string_view text, OnRun onRun) {
    if (isAsciiText(text)) {
        forEachAsciiRun(text, onRun);
        return;
    }
    const int32_t size = length(text);
    int32_t pos = 0;
    int32_t runStart = -1;
    bool previousAlnum = false;
    while (pos < size) {
        const int32_t start = pos;
        const auto byte = static_cast<unsigned char>(text[pos]);
        bool alnum = false;
        if (isAscii(byte)) {
            ++pos;
            alnum = asciiAlnumTable[byte];
        } else {
            UChar32 c = 0;
            U8_NEXT(text.data(), pos, size, c);
            alnum = isExtender(c) ? previousAlnum : isAlnum(c);
        }
        previousAlnum = alnum;
        if (alnum) {
            if (runStart < 0) {
                runStart = start;
            }
        } else if (runStart >= 0) {
            onRun(text.substr(runStart, start - runStart));
            runStart = -1;
        }
    }
    if (runStart >= 0) {
        onRun(text.substr(runStart));
    }
}

constexpr std::array<std::string_view, 47> stopWordList = {
    "the",   "and",   "for",  "with", "from",  "that", "this", "has", "have", "been",
    "after", "into",  "over", "amid", "says",  "say",  "said", "new", "more", "than",
    "about", "their", "they", "will", "how",   "what", "why",  "who", "are",  "was",
    "were",  "its",   "not",  "but",  "could", "may",  "can",  "all", "out",  "off",
    "one",   "two",   "its",  "also", "being", "hits", "hit"};

constexpr size_t longestStopWord =
    std::max_element(stopWordList.begin(), stopWordList.end(),
                     [](std::string_view a, std::string_view b) { return a.size() < b.size(); })
        ->size();

bool isStopWord(std::string_view word) {
    if (word.size() > longestStopWord) {
        return false;
    }
    static const std::unordered_set<std::string_view> stopWords(stopWordList.begin(),
                                                                stopWordList.end());
    return stopWords.contains(word);
}

using Pattern = std::unique_ptr<const icu::RegexPattern>;

Pattern compile(const char* pattern) {
    UErrorCode status = U_ZERO_ERROR;
    Pattern compiled(icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern),
                                                UREGEX_CASE_INSENSITIVE, status));
    if (U_FAILURE(status)) {
        throw std::logic_error(std::string("bad regular expression: ") + pattern);
    }
    return compiled;
}

const icu::RegexPattern& recordsPattern() {
    static const Pattern pattern = compile(recordsCount.regex);
    return *pattern;
}

const icu::RegexPattern& devicesPattern() {
    static const Pattern pattern = compile(devicesCount.regex);
    return *pattern;
}

const icu::RegexPattern& cvePattern() {
    static const Pattern pattern = compile(R"(CVE-\d{4}-\d{4,})");
    return *pattern;
}

bool hasAsciiDigit(std::string_view text) {
    return findDigit(text, 0) != std::string_view::npos;
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

bool isDigit(UChar32 c) {
    return c < 0x80 ? (c >= '0' && c <= '9') : u_isdigit(c) != 0;
}

bool isAsciiWordOrHyphen(UChar32 c) {
    return c < 0x80 && (asciiAlnumTable[c] || c == '_' || c == '-');
}

// The records and devices patterns can begin only with the first digit of a run, and their
// look-behind refuses a run glued to a word character or hyphen: of those, the ASCII ones are
// refused here without running the matcher.
bool startsDigitRun(std::u16string_view input, int32_t pos, UChar32 c) {
    if (!isDigit(c)) {
        return false;
    }
    if (pos == 0) {
        return true;
    }
    UChar32 before = 0;
    U16_PREV(input.data(), 0, pos, before);
    return !isDigit(before) && !isAsciiWordOrHyphen(before);
}

// The CVE pattern can begin only with "cve-" in ASCII letters of any case.
bool startsCve(std::u16string_view input, int32_t pos, UChar32 c) {
    if ((c | 0x20) != 'c' || input.size() - pos < 4) {
        return false;
    }
    return (input[pos + 1] | 0x20) == 'v' && (input[pos + 2] | 0x20) == 'e' &&
           input[pos + 3] == '-';
}

// Calls onMatch(matcher) for every match of the pattern in text, in the order and with the
// results of repeated find(), but runs the pattern only where canStart(units, index, code point)
// says a match may begin: a pattern that opens with a look-behind gives ICU no start set, and it
// would run the full matcher at every position.
template <typename CanStart, typename OnMatch>
void forEachMatch(const icu::RegexPattern& pattern, std::string_view text, CanStart canStart,
                  OnMatch onMatch) {
    const icu::UnicodeString input =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), length(text)));
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(input, status));
    if (U_FAILURE(status)) {
        throw std::runtime_error("cannot run a regular expression");
    }
    matcher->useTransparentBounds(true); // the look-behind sees the text before a candidate
    const std::u16string_view units(input.getBuffer(), input.length());
    const int32_t size = input.length();
    int32_t resume = 0; // matches do not overlap
    for (int32_t pos = 0, next = 0; pos < size; pos = next) {
        UChar32 c = 0;
        U16_NEXT(units.data(), next, size, c);
        if (pos < resume || !canStart(units, pos, c)) {
            continue;
        }
        matcher->region(pos, size, status);
        if (matcher->lookingAt(status)) {
            onMatch(*matcher);
            resume = matcher->end(status);
        }
        if (U_FAILURE(status)) {
            throw std::runtime_error("cannot run a regular expression");
        }
    }
}

// The number without its separators, scaled by the unit.
std::optional<double> countOf(std::string_view number, std::string_view unit) {
    std::string digits(number);
    std::erase(digits, ',');
    auto value = Decimal::parse(digits);
    if (!value || unit.empty()) {
        return value;
    }
    const std::string word = lower(unit);
    if (word == "million" || word == "m") {
        *value *= 1e6;
    } else if (word == "billion" || word == "bn") {
        *value *= 1e9;
    } else if (word == "thousand" || word == "k") {
        *value *= 1e3;
    }
    return value;
}

// Four plain digits from 1900 to 2099 without a unit read as a year ("in 2026 users were told").
bool isYear(std::string_view number, std::string_view unit) {
    return unit.empty() && number.size() == 4 &&
           std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
           (number.starts_with("19") || number.starts_with("20"));
}

// Calls onCount(number, unit) for every match of a count pattern, the unit empty when there is
// none. Beyond ASCII, case folding may map other letters onto a noun or unit, so ICU runs there,
// with the pattern compiled on first use.
template <typename OnCount>
void forEachCount(const CountPattern& pattern, const icu::RegexPattern& (*compiled)(),
                  std::string_view text, OnCount onCount) {
    if (isAsciiText(text)) {
        for (const CountMatch& match : asciiCounts(text, pattern)) {
            onCount(match.number, match.unit);
        }
        return;
    }
    forEachMatch(compiled(), text, startsDigitRun, [&onCount](const icu::RegexMatcher& matcher) {
        UErrorCode status = U_ZERO_ERROR;
        const std::string number = utf8(matcher.group(1, status));
        const std::string unit =
            matcher.start(2, status) >= 0 ? utf8(matcher.group(2, status)) : std::string();
        if (U_SUCCESS(status)) {
            onCount(number, unit);
        }
    });
}

bool startsCveAt(std::string_view text, size_t at) {
    return text.size() - at >= 4 && asciiLower(text[at]) == 'c' &&
           asciiLower(text[at + 1]) == 'v' && asciiLower(text[at + 2]) == 'e' &&
           text[at + 3] == '-';
}

// Every CVE match starts with "cve-" in ASCII letters of any case; most texts have none.
bool mentionsCve(std::string_view text) {
    for (size_t dash = text.find('-', 3); dash != std::string_view::npos;
         dash = text.find('-', dash + 1)) {
        if (asciiLower(text[dash - 3]) == 'c' && asciiLower(text[dash - 2]) == 'v' &&
            asciiLower(text[dash - 1]) == 'e') {
            return true;
        }
    }
    return false;
}

} // namespace

namespace {

// A match joined to a letter or digit before the term (with headCheck) or after it (with
// tailCheck) does not count.
bool containsBounded(std::string_view text, std::string_view term, TermTest test) {
    if (term.empty()) {
        return false;
    }
    size_t from = 0;
    while (from <= text.size()) {
        const size_t pos = findTerm(text, term, from);
        if (pos == std::string_view::npos) {
            return false;
        }
        const size_t end = pos + term.size();
        if (passesAt(text, pos, end, test)) {
            return true;
        }
        from = end;
    }
    return false;
}

} // namespace

bool passesAt(std::string_view text, size_t begin, size_t end, TermTest test) {
    const bool joinedBefore = test.headCheck && begin > 0 && alnumEndingAt(text, begin);
    const bool joinedAfter = test.tailCheck && end < text.size() && alnumAfterAlnum(text, end);
    return !joinedBefore && !joinedAfter;
}

TermTest termTest(std::string_view term) {
    if (term.empty()) {
        return {};
    }
    return {startsWithAlnum(term),
            alnumEndingAt(term, term.size()) && (term.size() <= 5 || characterCount(term) <= 5)};
}

bool contains(std::string_view text, std::string_view term, TermTest test) {
    return containsBounded(text, term, test);
}

bool contains(std::string_view text, std::string_view term) {
    return containsBounded(text, term, termTest(term));
}

bool containsWord(std::string_view text, std::string_view term) {
    return !term.empty() &&
           containsBounded(text, term, {startsWithAlnum(term), alnumEndingAt(term, term.size())});
}

bool any(std::string_view text, const std::vector<std::string>& terms) {
    return std::any_of(terms.begin(), terms.end(),
                       [text](const std::string& term) { return contains(text, term); });
}

std::vector<Token> tokenize(std::string_view text) {
    std::vector<Token> tokens;
    forEachRun(text, [&tokens](std::string_view run) {
        tokens.push_back(Token{lower(run), std::string(run)});
    });
    return tokens;
}

std::vector<TokenView> tokenViews(std::string_view text, std::string& buffer) {
    std::vector<TokenView> tokens;
    tokens.reserve(text.size() / 4); // prose has about one word in six bytes: no regrowth
    if (isAsciiText(text)) {
        // Lower-casing keeps every byte in place, so each word's lower form lies where it does.
        buffer.assign(text);
        lowerAscii(buffer);
        const std::string_view lowered(buffer);
        forEachAsciiRun(text, [&](std::string_view run) {
            tokens.push_back(
                {lowered.substr(static_cast<size_t>(run.data() - text.data()), run.size()), run});
        });
        return tokens;
    }
    buffer.clear();
    std::vector<std::pair<size_t, std::string_view>> runs; // start in buffer, run as written
    forEachRun(text, [&](std::string_view run) {
        runs.emplace_back(buffer.size(), run);
        buffer += lower(run);
    });
    tokens.reserve(runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        const size_t end = i + 1 < runs.size() ? runs[i + 1].first : buffer.size();
        tokens.push_back(
            {std::string_view(buffer).substr(runs[i].first, end - runs[i].first), runs[i].second});
    }
    return tokens;
}

void forEachSignificantToken(std::string_view text, std::string& buffer,
                             const std::function<void(std::string_view)>& onToken) {
    if (isAsciiText(text)) {
        // One lowered copy; in ASCII a byte is a character.
        buffer.assign(text);
        lowerAscii(buffer);
        forEachAsciiRun(buffer, [&onToken](std::string_view word) {
            if (word.size() >= 4 && !isStopWord(word)) {
                onToken(word);
            }
        });
        return;
    }
    forEachRun(text, [&onToken, &buffer](std::string_view run) {
        if (run.size() < 4) {
            return; // fewer than 4 bytes cannot hold 4 characters
        }
        buffer = lower(run);
        if (characterCount(buffer) >= 4 && !isStopWord(buffer)) {
            onToken(buffer);
        }
    });
}

std::unordered_set<std::string> significantTokens(std::string_view text) {
    std::unordered_set<std::string> tokens;
    std::string buffer;
    forEachSignificantToken(text, buffer,
                            [&tokens](std::string_view token) { tokens.emplace(token); });
    return tokens;
}

std::optional<double> recordsMentioned(std::string_view text) {
    if (!hasAsciiDigit(text)) {
        return std::nullopt; // no count can parse
    }
    std::optional<double> largest;
    forEachCount(recordsCount, recordsPattern, text,
                 [&largest](std::string_view number, std::string_view unit) {
                     const auto value = countOf(number, unit);
                     if (value && *value >= 1000 && std::isfinite(*value) &&
                         !isYear(number, unit) && (!largest || *value > *largest)) {
                         largest = value;
                     }
                 });
    return largest;
}

std::optional<double> exposedDevices(std::string_view text) {
    if (!hasAsciiDigit(text)) {
        return std::nullopt;
    }
    return exposedDevices(text, {lower(text)});
}

std::optional<double> exposedDevices(std::string_view text,
                                     std::initializer_list<std::string_view> loweredPieces) {
    if (!hasAsciiDigit(text)) {
        return std::nullopt;
    }
    static constexpr std::array<std::string_view, 4> exposureWords = {"exposed", "vulnerable",
                                                                      "internet", "unpatched"};
    const bool exposure =
        std::any_of(loweredPieces.begin(), loweredPieces.end(), [](std::string_view lowered) {
            return std::any_of(exposureWords.begin(), exposureWords.end(),
                               [lowered](std::string_view word) {
                                   return lowered.find(word) != std::string_view::npos;
                               });
        });
    if (!exposure) {
        return std::nullopt;
    }
    std::optional<double> largest;
    forEachCount(devicesCount, devicesPattern, text,
                 [&largest](std::string_view number, std::string_view unit) {
                     const auto value = countOf(number, unit);
                     if (value && *value > 0 && (!largest || *value > *largest)) {
                         largest = value;
                     }
                 });
    return largest;
}

std::vector<std::string> cveIDs(std::string_view text) {
    std::vector<std::string> ids;
    if (!mentionsCve(text)) {
        return ids;
    }
    if (isAsciiText(text)) {
        // In ASCII text the pattern's letters and digits are ASCII ones: no need for ICU.
        const auto digitsAt = [text](size_t at) {
            size_t end = at;
            while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
                ++end;
            }
            return end - at;
        };
        for (size_t at = 0; at + 13 <= text.size(); ++at) {
            if (startsCveAt(text, at) && digitsAt(at + 4) >= 4 && text[at + 8] == '-') {
                const size_t tail = digitsAt(at + 9);
                if (tail >= 4) {
                    ids.emplace_back(text.substr(at, 9 + tail));
                    at += 9 + tail - 1;
                }
            }
        }
        return ids;
    }
    forEachMatch(cvePattern(), text, startsCve, [&ids](const icu::RegexMatcher& matcher) {
        UErrorCode status = U_ZERO_ERROR;
        ids.push_back(utf8(matcher.group(status)));
    });
    return ids;
}

bool isCVEID(std::string_view id) {
    const auto digits = [](std::string_view part) {
        return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    return id.size() >= 13 && id.starts_with("CVE-") && id[8] == '-' && digits(id.substr(4, 4)) &&
           digits(id.substr(9));
}

std::string joined(std::initializer_list<std::string_view> pieces) {
    size_t size = 0;
    for (const std::string_view piece : pieces) {
        size += piece.size();
    }
    std::string out;
    out.reserve(size);
    for (const std::string_view piece : pieces) {
        out += piece;
    }
    return out;
}

std::string lower(std::string_view text) {
    if (isAsciiText(text)) {
        std::string out(text);
        lowerAscii(out);
        return out;
    }
    std::string out;
    out.reserve(text.size());
    icu::StringByteSink<std::string> sink(&out);
    UErrorCode status = U_ZERO_ERROR;
    icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(text.data(), length(text)), sink, nullptr,
                              status);
    if (U_FAILURE(status)) {
        throw std::runtime_error("cannot lower-case text");
    }
    return out;
}

size_t characterCount(std::string_view text) {
    if (isAsciiText(text)) {
        return text.size();
    }
    size_t count = 0;
    const int32_t size = length(text);
    int32_t pos = 0;
    while (pos < size) {
        UChar32 c = 0;
        U8_NEXT(text.data(), pos, size, c);
        if (count == 0 || !isExtender(c)) {
            ++count;
        }
    }
    return count;
}

} // namespace korvane::TextMatch
