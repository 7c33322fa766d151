#include "pipeline/TitleSimilarity.hpp"

#include "ItemGenerator.hpp"
#include "text/TextMatch.hpp"

#include <gtest/gtest.h>

#include <random>

using namespace korvane;
using TitleSimilarity::TokenSet;

namespace {

// The plain reading: compare each title with every group's founding set, in creation order.
std::vector<size_t> literalGroups(const std::vector<TokenSet>& titles) {
    std::vector<const TokenSet*> founders;
    std::vector<size_t> groupOf;
    for (const auto& title : titles) {
        std::optional<size_t> joined;
        for (size_t g = 0; g < founders.size() && !joined; ++g) {
            const TokenSet& founder = *founders[g];
            if (title.empty() || founder.empty()) {
                continue;
            }
            size_t shared = 0;
            for (const auto& token : title) {
                shared += founder.count(token);
            }
            const size_t united = title.size() + founder.size() - shared;
            if (static_cast<double>(shared) / static_cast<double>(united) >=
                TitleSimilarity::threshold) {
                joined = g;
            }
        }
        if (!joined) {
            joined = founders.size();
            founders.push_back(&title);
        }
        groupOf.push_back(*joined);
    }
    return groupOf;
}

TokenSet words(const std::string& prefix, int from, int to) {
    TokenSet set;
    for (int i = from; i < to; ++i) {
        set.insert(prefix + std::to_string(i));
    }
    return set;
}

TokenSet unite(TokenSet a, const TokenSet& b) {
    a.insert(b.begin(), b.end());
    return a;
}

} // namespace

TEST(TitleSimilarityTest, thresholdIsInclusive) {
    // 9 shared of 20 distinct tokens is 0.45; 8 of 20 is 0.40.
    const auto nine = std::vector<TokenSet>{unite(words("shared", 0, 9), words("a", 0, 6)),
                                            unite(words("shared", 0, 9), words("b", 0, 5))};
    EXPECT_EQ(TitleSimilarity::group(nine), (std::vector<size_t>{0, 0}));
    const auto eight = std::vector<TokenSet>{unite(words("shared", 0, 8), words("a", 0, 6)),
                                             unite(words("shared", 0, 8), words("b", 0, 6))};
    EXPECT_EQ(TitleSimilarity::group(eight), (std::vector<size_t>{0, 1}));
}

TEST(TitleSimilarityTest, theEarliestQualifyingGroupWinsOverTheMostSimilar) {
    const TokenSet first = words("w", 0, 4);  // w0..w3
    const TokenSet second = words("w", 2, 6); // 2 of 6 with the first: a group of its own
    const TokenSet title = words("w", 1, 6);  // 0.5 with the first, 0.8 with the second
    EXPECT_EQ(TitleSimilarity::group({first, second, title}), (std::vector<size_t>{0, 1, 0}));
}

TEST(TitleSimilarityTest, aGroupKeepsTheTokensOfItsFounder) {
    const TokenSet founder = words("w", 0, 4);                       // w0..w3
    const TokenSet member = words("w", 1, 5);                        // 0.6: joins
    const TokenSet late = unite(words("w", 2, 5), words("x", 0, 1)); // 0.33 with the founder alone
    const TokenSet empty;
    EXPECT_EQ(TitleSimilarity::group({founder, member, empty, late, empty, founder}),
              (std::vector<size_t>{0, 0, 1, 2, 3, 0}));
}

// The indexed grouping must take exactly the decisions of the plain one.
TEST(TitleSimilarityTest, matchesThePlainAlgorithmOnGeneratedWindows) {
    for (const uint32_t seed : {1u, 2u, 3u}) {
        std::vector<TokenSet> titles;
        for (const auto& item : test::ItemGenerator(seed).items(1500, utcTime(2026, 3, 1))) {
            titles.push_back(TextMatch::significantTokens(item.title));
        }
        EXPECT_EQ(TitleSimilarity::group(titles), literalGroups(titles)) << seed;
    }
}

// Small random sets from a small vocabulary sit on the threshold far more often than titles.
TEST(TitleSimilarityTest, matchesThePlainAlgorithmOnRandomSets) {
    std::mt19937 random(11);
    for (int round = 0; round < 20; ++round) {
        std::vector<TokenSet> titles;
        for (int i = 0; i < 400; ++i) {
            TokenSet set;
            const int size = static_cast<int>(random() % 12);
            for (int k = 0; k < size; ++k) {
                set.insert("t" + std::to_string(random() % 25));
            }
            titles.push_back(std::move(set));
        }
        ASSERT_EQ(TitleSimilarity::group(titles), literalGroups(titles)) << round;
    }
}

// A title's word numbers stand for exactly its significant tokens, however often a word recurs
// within a title or across titles, in ASCII text and beyond it.
TEST(TitleSimilarityTest, titleWordsAreTheSignificantTokens) {
    const std::string acuteE = "e\xCC\x81";
    const std::vector<std::string> titles = {
        "Bank data theft: BANK says data of the bank was stolen",
        "Hackers hit the bank with data theft",
        "\xC3\x9Cr\xC3\xBCn caf" + acuteE + " \xC3\x89T\xC3\x89 \xC3\xBCr\xC3\xBCn bank",
        "",
        "a an the and",
        "Caf" + acuteE + " data"};
    TitleSimilarity::Words words;
    for (const auto& title : titles) {
        const TitleSimilarity::WordSet set = words.titleWords(title);
        EXPECT_TRUE(std::is_sorted(set.begin(), set.end())) << title;
        TokenSet spelled;
        for (const auto id : set) {
            spelled.emplace(words.spelling(id));
        }
        EXPECT_EQ(spelled.size(), set.size()) << title;
        EXPECT_EQ(spelled, TextMatch::significantTokens(title)) << title;
    }
}
