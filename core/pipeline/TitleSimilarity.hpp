#pragma once

#include "text/StringHash.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// Grouping of keyless items by the significant words of their titles.
namespace korvane::TitleSimilarity {

// Jaccard similarity a title needs with a group's founding title to join it.
inline constexpr double threshold = 0.45;

using TokenSet = std::unordered_set<std::string>;

using WordID = uint32_t;
using WordSet = std::vector<WordID>; // sorted, no repeats

// The significant words of many titles, each held once and numbered in order of first sight,
// so titles compare as sets of numbers.
class Words {
public:
    WordID intern(std::string_view word);
    // The significant words of a title (TextMatch::significantTokens) as a set of numbers.
    WordSet titleWords(std::string_view title);
    std::string_view spelling(WordID id) const { return m_spellings[id]; }
    size_t size() const { return m_spellings.size(); }

private:
    std::unordered_map<std::string, WordID, StringHash, std::equal_to<>> m_ids;
    std::vector<std::string_view> m_spellings; // id -> the map's key
    std::string m_buffer;
};

// Walks the titles in order: each joins the earliest group whose founding token set shares at
// least `threshold` of the union with its own (both non-empty), else founds a new group. Returns
// the group number of every title; groups are numbered in creation order.
//
// Comparing each title with every group is quadratic. This finds the same groups through an
// index of the groups' rarest tokens (prefix filtering): two sets that similar must share one of
// the first few tokens of each, in an order of ascending token frequency.
std::vector<size_t> group(const std::vector<WordSet>& titles, const Words& words);
std::vector<size_t> group(const std::vector<TokenSet>& titles);

} // namespace korvane::TitleSimilarity
