#pragma once

#include <span>
#include <string_view>
#include <vector>

// The records and devices count patterns: a number, an optional unit, a few words and a noun,
// case-insensitive. ICU runs them where text goes beyond ASCII; ASCII text takes a hand-written
// matcher with the same matches, which costs a fraction of ICU's at every number.
namespace korvane::TextMatch {

struct CountUnit {
    std::string_view word;
    bool wholeWord; // "m\b": the unit may not run on into a word
};

struct CountPattern {
    const char* regex; // the same pattern for ICU
    std::span<const CountUnit> units;
    int maxWords; // words between the number (or unit) and the noun
    std::span<const std::string_view> nouns;
};

extern const CountPattern recordsCount;
extern const CountPattern devicesCount;

struct CountMatch {
    std::string_view number; // as written, separators included
    std::string_view unit;   // as written; empty when there is none
    size_t end;
};

// The first ASCII digit at or after `from`, or npos; eight bytes at a time, as most of a text has
// none.
size_t findDigit(std::string_view text, size_t from);

// Every match of the pattern in ASCII text, as repeated searches of ICU find them: at the first
// digit of a run that no word character or hyphen precedes, never overlapping.
std::vector<CountMatch> asciiCounts(std::string_view text, const CountPattern& pattern);

} // namespace korvane::TextMatch
