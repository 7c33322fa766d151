#include "pipeline/TitleSimilarity.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace korvane::TitleSimilarity {

namespace {

using Rank = uint32_t;

// A lower bound of the tokens two sets of this size must share to reach the threshold: a
// similarity of at least 0.45 means more than 0.44 of the larger set is shared (0.44 leaves room
// for the rounding of the quotient), and floor(0.4 n) stays safely below that.
size_t minShared(size_t n) {
    return 2 * n / 5;
}

// Tokens outside the prefix of a set cannot hold all of the shared ones on their own.
size_t prefixLength(size_t n) {
    return std::min(n, n - minShared(n) + 1);
}

bool similar(const std::vector<Rank>& a, const std::vector<Rank>& b) {
    size_t shared = 0;
    for (size_t i = 0, j = 0; i < a.size() && j < b.size();) {
        if (a[i] < b[j]) {
            ++i;
        } else if (b[j] < a[i]) {
            ++j;
        } else {
            ++shared;
            ++i;
            ++j;
        }
    }
    const size_t united = a.size() + b.size() - shared;
    return static_cast<double>(shared) / static_cast<double>(united) >= threshold;
}

struct Ranked {
    std::vector<std::vector<Rank>> sets;
    size_t tokens = 0; // distinct tokens, so ranks are below this
};

// Each set as a sorted list of ranks, rarest token first (ties by spelling, for determinism).
Ranked rankedSets(const std::vector<TokenSet>& titles) {
    std::unordered_map<std::string_view, size_t> frequency;
    for (const auto& title : titles) {
        for (const auto& token : title) {
            ++frequency[token];
        }
    }
    std::vector<std::pair<size_t, std::string_view>> order;
    order.reserve(frequency.size());
    for (const auto& [token, count] : frequency) {
        order.emplace_back(count, token);
    }
    std::sort(order.begin(), order.end());
    std::unordered_map<std::string_view, Rank> rank;
    rank.reserve(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        rank.emplace(order[i].second, static_cast<Rank>(i));
    }

    Ranked ranked;
    ranked.tokens = order.size();
    ranked.sets.reserve(titles.size());
    for (const auto& title : titles) {
        std::vector<Rank> ranks;
        ranks.reserve(title.size());
        for (const auto& token : title) {
            ranks.push_back(rank.at(token));
        }
        std::sort(ranks.begin(), ranks.end());
        ranked.sets.push_back(std::move(ranks));
    }
    return ranked;
}

} // namespace

std::vector<size_t> group(const std::vector<TokenSet>& titles) {
    const Ranked ranked = rankedSets(titles);
    const auto& sets = ranked.sets;

    std::vector<size_t> groupOf(titles.size());
    std::vector<size_t> founders;                             // group -> its founding set
    std::vector<std::vector<size_t>> postings(ranked.tokens); // rank -> groups with it in prefix
    std::vector<size_t> seenBy; // group -> last title that looked at it, plus one
    std::vector<size_t> candidates;

    for (size_t t = 0; t < sets.size(); ++t) {
        const std::vector<Rank>& set = sets[t];
        std::optional<size_t> joined;
        if (!set.empty()) {
            candidates.clear();
            for (size_t p = 0; p < prefixLength(set.size()); ++p) {
                for (const size_t g : postings[set[p]]) {
                    if (seenBy[g] != t + 1) {
                        seenBy[g] = t + 1;
                        candidates.push_back(g);
                    }
                }
            }
            std::sort(candidates.begin(), candidates.end());
            for (const size_t g : candidates) {
                if (similar(set, sets[founders[g]])) {
                    joined = g;
                    break;
                }
            }
        }
        if (joined) {
            groupOf[t] = *joined;
            continue;
        }
        const size_t g = founders.size();
        founders.push_back(t);
        seenBy.push_back(0);
        groupOf[t] = g;
        for (size_t p = 0; p < prefixLength(set.size()); ++p) {
            postings[set[p]].push_back(g);
        }
    }
    return groupOf;
}

} // namespace korvane::TitleSimilarity
