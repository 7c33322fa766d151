#pragma once

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

// Grouping of keyless items by the significant words of their titles.
namespace korvane::TitleSimilarity {

// Jaccard similarity a title needs with a group's founding title to join it.
inline constexpr double threshold = 0.45;

using TokenSet = std::unordered_set<std::string>;

// Walks the titles in order: each joins the earliest group whose founding token set shares at
// least `threshold` of the union with its own (both non-empty), else founds a new group. Returns
// the group number of every title; groups are numbered in creation order.
//
// Comparing each title with every group is quadratic. This finds the same groups through an
// index of the groups' rarest tokens (prefix filtering): two sets that similar must share one of
// the first few tokens of each, in an order of ascending token frequency.
std::vector<size_t> group(const std::vector<TokenSet>& titles);

} // namespace korvane::TitleSimilarity
