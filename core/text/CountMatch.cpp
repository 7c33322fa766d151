#include "text/CountMatch.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

namespace korvane::TextMatch {

namespace {

constexpr std::array<CountUnit, 6> recordsUnits = {{{"million", false},
                                                    {"m", true},
                                                    {"billion", false},
                                                    {"bn", true},
                                                    {"thousand", false},
                                                    {"k", true}}};
constexpr std::array<std::string_view, 17> recordsNouns = {
    "customers", "users",       "records",     "accounts",   "people",    "individuals",
    "patients",  "australians", "members",     "passengers", "employees", "students",
    "clients",   "subscribers", "credentials", "emails",     "rows"};

constexpr std::array<CountUnit, 3> devicesUnits = {
    {{"thousand", false}, {"k", true}, {"million", false}}};
constexpr std::array<std::string_view, 6> devicesNouns = {"devices", "servers", "instances",
                                                          "systems", "hosts",   "appliances"};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isWord(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// ICU's \s in ASCII: the White_Space characters tab to carriage return and the blank.
bool isSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// One pass over the text per match attempt; every step is a maximal run, since nothing in the
// patterns can end inside one.
class Matcher {
public:
    Matcher(std::string_view text, const CountPattern& pattern)
        : m_text(text)
        , m_pattern(pattern) {}

    // ICU tries \d{1,3}(?:,\d{3})+ and then \d+(?:\.\d+)?, backing off digit by digit. Every
    // shorter choice leaves a digit or a separator where the rest needs a blank, a unit or a
    // noun, and skips as a word only what the longest choice reaches anyway, so the longest
    // choice alone decides.
    std::optional<CountMatch> at(size_t start) const {
        const size_t runEnd = skip(start, isDigit);
        size_t numberEnd = runEnd;
        if (runEnd - start <= 3 && isGroup(runEnd)) {
            while (isGroup(numberEnd)) {
                numberEnd += 4;
            }
        } else if (charAt(runEnd) == '.' && isDigit(charAt(runEnd + 1))) {
            numberEnd = skip(runEnd + 1, isDigit);
        }
        return afterNumber(start, numberEnd);
    }

private:
    char charAt(size_t at) const { return at < m_text.size() ? m_text[at] : '\0'; }

    template <typename Predicate>
    size_t skip(size_t at, Predicate predicate) const {
        while (at < m_text.size() && predicate(m_text[at])) {
            ++at;
        }
        return at;
    }

    bool isGroup(size_t at) const {
        return charAt(at) == ',' && isDigit(charAt(at + 1)) && isDigit(charAt(at + 2)) &&
               isDigit(charAt(at + 3));
    }

    bool wordAt(size_t at, std::string_view word) const {
        if (m_text.size() - at < word.size()) {
            return false;
        }
        for (size_t i = 0; i < word.size(); ++i) {
            if (asciiLower(m_text[at + i]) != word[i]) {
                return false;
            }
        }
        return true;
    }

    // \s*(unit)?\s* and the rest; the units in pattern order, then none. Backing off a run of
    // blanks only leaves a blank where a letter is needed, so it never matches.
    std::optional<CountMatch> afterNumber(size_t start, size_t numberEnd) const {
        const size_t unitStart = skip(numberEnd, isSpace);
        const std::string_view number = m_text.substr(start, numberEnd - start);
        for (const CountUnit& unit : m_pattern.units) {
            const size_t unitEnd = unitStart + unit.word.size();
            if (wordAt(unitStart, unit.word) && !(unit.wholeWord && isWord(charAt(unitEnd)))) {
                if (auto end = nounEnd(unitEnd)) {
                    return CountMatch{number, m_text.substr(unitStart, unit.word.size()), *end};
                }
            }
        }
        if (auto end = nounEnd(unitStart)) {
            return CountMatch{number, {}, *end};
        }
        return std::nullopt;
    }

    // \s*(?:\w+\s+){0,N}?(noun): the noun as early as it comes, each skipped word whole.
    std::optional<size_t> nounEnd(size_t from) const {
        size_t at = skip(from, isSpace);
        for (int words = 0;; ++words) {
            for (const std::string_view noun : m_pattern.nouns) {
                if (asciiLower(charAt(at)) == noun.front() && wordAt(at, noun)) {
                    return at + noun.size();
                }
            }
            const size_t wordEnd = skip(at, isWord);
            const size_t next = skip(wordEnd, isSpace);
            if (words == m_pattern.maxWords || wordEnd == at || next == wordEnd) {
                return std::nullopt;
            }
            at = next;
        }
    }

    std::string_view m_text;
    const CountPattern& m_pattern;
};

} // namespace

const CountPattern recordsCount = {
    R"((?<![\w-])(\d{1,3}(?:,\d{3})+|\d+(?:\.\d+)?)\s*(million|m\b|billion|bn\b|thousand|k\b)?)"
    R"(\s*(?:\w+\s+){0,2}?(customers|users|records|accounts|people|individuals|patients|)"
    R"(australians|members|passengers|employees|students|clients|subscribers|credentials|)"
    R"(emails|rows))",
    recordsUnits, 2, recordsNouns};

const CountPattern devicesCount = {
    R"((?<![\w-])(\d{1,3}(?:,\d{3})+|\d+(?:\.\d+)?)\s*(thousand|k\b|million)?)"
    R"(\s*(?:\w+\s+){0,3}?(devices|servers|instances|systems|hosts|appliances))",
    devicesUnits, 3, devicesNouns};

size_t findDigit(std::string_view text, size_t from) {
    constexpr uint64_t ones = 0x0101010101010101ULL;
    constexpr uint64_t highBits = ones * 0x80;
    size_t at = from;
    for (; at + 8 <= text.size(); at += 8) {
        uint64_t word = 0;
        std::memcpy(&word, text.data() + at, 8);
        // With bit 7 cleared no byte carries into the next; bytes from 0x80 are no digits.
        const uint64_t low = word & ~highBits;
        const uint64_t atLeastZero = low + ones * (0x80 - '0');
        const uint64_t aboveNine = low + ones * (0x80 - '9' - 1);
        if ((atLeastZero & ~aboveNine & ~word & highBits) != 0) {
            break;
        }
    }
    for (; at < text.size(); ++at) {
        if (isDigit(text[at])) {
            return at;
        }
    }
    return std::string_view::npos;
}

std::vector<CountMatch> asciiCounts(std::string_view text, const CountPattern& pattern) {
    std::vector<CountMatch> matches;
    const Matcher matcher(text, pattern);
    for (size_t at = findDigit(text, 0); at != std::string_view::npos; at = findDigit(text, at)) {
        if (at == 0 || !(isWord(text[at - 1]) || text[at - 1] == '-')) {
            if (auto match = matcher.at(at)) {
                matches.push_back(*match);
                at = match->end; // matches do not overlap
                continue;
            }
        }
        // No later digit of the run can start a match: a digit precedes it.
        while (at < text.size() && isDigit(text[at])) {
            ++at;
        }
    }
    return matches;
}

} // namespace korvane::TextMatch
