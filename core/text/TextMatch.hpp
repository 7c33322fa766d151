#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// Term test, tokenizer, significant words and the records/devices/CVE extractors shared by
// scoring and clustering. All text is UTF-8; letter-or-number follows Unicode (ICU), judged per
// user-perceived character (a combining mark continues the character before it).
namespace korvane::TextMatch {

struct Token {
    std::string lower;
    std::string orig;

    bool operator==(const Token&) const = default;
};

// The term test with word boundaries; callers pass lower-cased text, terms are used as written.
bool contains(std::string_view text, std::string_view term);
// What the term test checks around a term, worked out once for a term tried on many texts:
// contains(text, term) is contains(text, term, termTest(term)).
struct TermTest {
    bool headCheck = false; // no letter or digit may precede the term
    bool tailCheck = false; // none may follow it
};
TermTest termTest(std::string_view term);
bool contains(std::string_view text, std::string_view term, TermTest test);
// Whether the term found at [begin, end) of text passes the test there; contains() tries each
// occurrence after the end of the last one that failed.
bool passesAt(std::string_view text, size_t begin, size_t end, TermTest test);
// As contains(), but a long term may not run on into a longer word either: "cve-2026-1234" is
// not in "cve-2026-12345".
bool containsWord(std::string_view text, std::string_view term);
// True as soon as one term passes the term test, in list order; false for an empty list.
bool any(std::string_view text, const std::vector<std::string>& terms);
std::vector<Token> tokenize(std::string_view text);
// The tokens of tokenize without two strings each, for matching many texts: orig views text,
// lower views buffer, which is overwritten. The views last until either changes.
struct TokenView {
    std::string_view lower;
    std::string_view orig;
};
std::vector<TokenView> tokenViews(std::string_view text, std::string& buffer);
// An ASCII letter lower-cased; any other byte as it is.
inline char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
// Whether every byte of text is ASCII: then a byte is a character, and lower-casing keeps each
// byte in place.
bool isAsciiText(std::string_view text);
// The next word of tokenViews in ASCII text, from byte `from` on, which moves past it; empty
// after the last.
std::string_view nextAsciiWord(std::string_view text, size_t& from);
// Lower-case tokens of at least 4 characters that are not stop words.
std::unordered_set<std::string> significantTokens(std::string_view text);
// Calls onToken with each token of significantTokens, in text order and repeats included. The
// lowered text is kept in buffer; a view lasts until the call returns.
void forEachSignificantToken(std::string_view text, std::string& buffer,
                             const std::function<void(std::string_view)>& onToken);
std::optional<double> recordsMentioned(std::string_view text);
std::optional<double> exposedDevices(std::string_view text);
// exposedDevices(text) for a text whose lower case is given in pieces that no letter joins, so
// the text need not be lowered again.
std::optional<double> exposedDevices(std::string_view text,
                                     std::initializer_list<std::string_view> loweredPieces);
// Every match of "CVE-\d{4}-\d{4,}" (case-insensitive), as written, in text order.
std::vector<std::string> cveIDs(std::string_view text);
// Exactly "CVE-" (upper case), four digits, "-" and at least four digits: nothing that could
// reshape a request built from it.
bool isCVEID(std::string_view id);
// The pieces one after the other, in one allocation.
std::string joined(std::initializer_list<std::string_view> pieces);
// Lower case by Unicode rules (ICU root locale).
std::string lower(std::string_view text);
// The number of user-perceived characters: a grapheme extender adds to the character before it.
size_t characterCount(std::string_view text);

} // namespace korvane::TextMatch
