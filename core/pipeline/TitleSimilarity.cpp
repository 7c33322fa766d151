#include "pipeline/TitleSimilarity.hpp"

#include "text/TextMatch.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

namespace korvane::TitleSimilarity {

namespace {

using Rank = uint32_t;

// The similarity test itself, on the sizes of two sets and of their intersection.
bool qualifies(size_t shared, size_t a, size_t b) {
    return static_cast<double>(shared) / static_cast<double>(a + b - shared) >= threshold;
}

// A similarity of 0.45 needs more than 0.3 of a + b shared (0.3 leaves room for the rounding of
// the quotient): a bound cheap enough to try on every candidate.
size_t neededAtLeast(size_t a, size_t b) {
    return 3 * (a + b) / 10 + 1;
}

// The fewest shared tokens that make sets of sizes a and b similar, or none. The quotient grows
// with the shared count, so the first count that passes is the answer.
std::optional<size_t> neededShared(size_t a, size_t b) {
    for (size_t shared = neededAtLeast(a, b); shared <= std::min(a, b); ++shared) {
        if (qualifies(shared, a, b)) {
            return shared;
        }
    }
    return std::nullopt;
}

// Similar sets share more than 0.44 of the larger one (0.44 leaves room for the rounding of the
// quotient), so more than 2n/5 of each; their rarest shared token then lies within the first
// n - 2n/5 + 1 tokens of both.
size_t prefixLength(size_t n) {
    return std::min(n, n - 2 * n / 5 + 1);
}

// Counts shared tokens of two sorted sets from positions where neither has an earlier shared
// one, giving up once `needed` is out of reach.
bool sharesAtLeast(const std::vector<uint32_t>& a, size_t i, const std::vector<uint32_t>& b,
                   size_t j, size_t needed) {
    size_t shared = 0;
    while (i < a.size() && j < b.size()) {
        if (shared + std::min(a.size() - i, b.size() - j) < needed) {
            return false;
        }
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
    return shared >= needed;
}

struct Ranked {
    std::vector<std::vector<Rank>> sets;
    size_t tokens = 0; // distinct tokens, so ranks are below this
};

// Each set as a sorted list of ranks, rarest word first (ties by spelling, for determinism).
Ranked rankedSets(const std::vector<WordSet>& titles, const Words& words) {
    std::vector<size_t> frequency(words.size()); // id -> titles holding it
    for (const auto& title : titles) {
        for (const WordID id : title) {
            ++frequency[id];
        }
    }
    std::vector<Rank> order;
    order.reserve(words.size());
    for (Rank id = 0; id < words.size(); ++id) {
        if (frequency[id] > 0) {
            order.push_back(id);
        }
    }
    std::sort(order.begin(), order.end(), [&](Rank a, Rank b) {
        return std::pair(frequency[a], words.spelling(a)) <
               std::pair(frequency[b], words.spelling(b));
    });
    std::vector<Rank> rankOf(words.size());
    for (size_t i = 0; i < order.size(); ++i) {
        rankOf[order[i]] = static_cast<Rank>(i);
    }
    Ranked ranked;
    ranked.tokens = order.size();
    ranked.sets.reserve(titles.size());
    for (const auto& title : titles) {
        std::vector<Rank>& set = ranked.sets.emplace_back();
        set.reserve(title.size());
        for (const WordID id : title) {
            set.push_back(rankOf[id]);
        }
        std::sort(set.begin(), set.end());
    }
    return ranked;
}

} // namespace

WordID Words::intern(std::string_view word) {
    if (const auto it = m_ids.find(word); it != m_ids.end()) {
        return it->second;
    }
    const auto id = static_cast<WordID>(m_spellings.size());
    m_spellings.push_back(m_ids.emplace(word, id).first->first);
    return id;
}

WordSet Words::titleWords(std::string_view title) {
    WordSet set;
    TextMatch::forEachSignificantToken(title, m_buffer,
                                       [&](std::string_view word) { set.push_back(intern(word)); });
    std::sort(set.begin(), set.end());
    set.erase(std::unique(set.begin(), set.end()), set.end());
    return set;
}

std::vector<size_t> group(const std::vector<TokenSet>& titles) {
    Words words;
    std::vector<WordSet> sets;
    sets.reserve(titles.size());
    for (const auto& title : titles) {
        WordSet& set = sets.emplace_back();
        for (const auto& token : title) {
            set.push_back(words.intern(token));
        }
        std::sort(set.begin(), set.end());
    }
    return group(sets, words);
}

std::vector<size_t> group(const std::vector<WordSet>& titles, const Words& words) {
    const Ranked ranked = rankedSets(titles, words);
    const auto& sets = ranked.sets;

    // The founding set's size is kept beside the group, so the bound below reads no other set.
    struct Posting {
        uint32_t group;
        uint32_t position; // of the token in the group's founding set
        uint32_t founderSize;
    };
    std::vector<size_t> groupOf(titles.size());
    std::vector<size_t> founders;                              // group -> its founding set
    std::vector<std::vector<Posting>> postings(ranked.tokens); // rank -> groups with it in prefix
    std::vector<size_t> seenBy; // group -> last title that looked at it, plus one
    // A group worth comparing, with where the rarest shared token lies in the title's set and
    // in the founding set.
    struct Candidate {
        uint32_t group;
        uint32_t position;
        uint32_t founderPosition;
    };
    std::vector<Candidate> candidates;

    for (size_t t = 0; t < sets.size(); ++t) {
        const std::vector<Rank>& set = sets[t];
        std::optional<size_t> joined;
        if (!set.empty()) {
            candidates.clear();
            for (size_t i = 0; i < prefixLength(set.size()); ++i) {
                for (const Posting& posting : postings[set[i]]) {
                    const size_t g = posting.group;
                    const size_t j = posting.position;
                    const size_t founderSize = posting.founderSize;
                    if (seenBy[g] == t + 1) {
                        continue;
                    }
                    // The first token met is the rarest shared one, so every shared token lies at
                    // or after it in both sets.
                    seenBy[g] = t + 1;
                    if (1 + std::min(set.size() - 1 - i, founderSize - 1 - j) >=
                        neededAtLeast(set.size(), founderSize)) {
                        candidates.push_back(
                            {posting.group, static_cast<uint32_t>(i), posting.position});
                    }
                }
            }
            std::sort(candidates.begin(), candidates.end(),
                      [](const Candidate& a, const Candidate& b) { return a.group < b.group; });
            for (const Candidate& candidate : candidates) {
                const auto& founder = sets[founders[candidate.group]];
                const auto needed = neededShared(set.size(), founder.size());
                if (needed && sharesAtLeast(set, candidate.position, founder,
                                            candidate.founderPosition, *needed)) {
                    joined = candidate.group;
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
        for (size_t i = 0; i < prefixLength(set.size()); ++i) {
            postings[set[i]].push_back({static_cast<uint32_t>(g), static_cast<uint32_t>(i),
                                        static_cast<uint32_t>(set.size())});
        }
    }
    return groupOf;
}

} // namespace korvane::TitleSimilarity
