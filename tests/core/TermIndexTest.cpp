#include "scoring/TermIndex.hpp"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

using namespace korvane;

TEST(TermIndexTest, reportsEveryTermOccurringInEachSpan) {
    TermIndex index;
    const auto he = index.add("he");
    const auto she = index.add("she");
    const auto hers = index.add("hers");
    const auto across = index.add("s h");
    const auto absent = index.add("his");
    const auto empty = index.add("");
    EXPECT_EQ(index.add("she"), she);
    index.build();

    const std::string text = "ushers hello"; // title "ushers", summary "hello"
    // Bit i: an occurrence lies wholly inside spans[i].
    const std::vector<std::pair<size_t, size_t>> spans = {
        {0, 6}, {7, text.size()}, {0, text.size()}};
    std::map<TermIndex::TermID, uint8_t> found;
    index.forEachOccurrence(text, [&](TermIndex::TermID id, size_t end) {
        const size_t begin = end - index.term(id).size();
        uint8_t& inSpans = found[id];
        for (size_t s = 0; s < spans.size(); ++s) {
            if (begin >= spans[s].first && end <= spans[s].second) {
                inSpans = static_cast<uint8_t>(inSpans | 1u << s);
            }
        }
    });
    EXPECT_EQ(found[he], 0b111);     // in both pieces
    EXPECT_EQ(found[she], 0b101);    // title only
    EXPECT_EQ(found[hers], 0b101);   // overlapping matches are all reported
    EXPECT_EQ(found[across], 0b100); // only across the joint
    EXPECT_EQ(found.count(absent), 0u);
    EXPECT_EQ(found.count(empty), 0u);
}

// The index is only a filter in front of the word-boundary test, so it must never miss a
// substring that a plain search finds.
TEST(TermIndexTest, agreesWithPlainSearchOnRandomText) {
    std::mt19937 random(7);
    const std::string alphabet = "abc -\xc3\xa9"; // includes a two-byte character
    const auto randomText = [&](size_t length) {
        std::string text;
        for (size_t i = 0; i < length; ++i) {
            text += alphabet[random() % alphabet.size()];
        }
        return text;
    };
    TermIndex index;
    std::vector<std::pair<std::string, TermIndex::TermID>> terms;
    for (int i = 0; i < 300; ++i) {
        const std::string term = randomText(1 + random() % 5);
        terms.emplace_back(term, index.add(term));
    }
    index.build();
    for (int round = 0; round < 200; ++round) {
        const std::string text = randomText(random() % 60);
        std::set<TermIndex::TermID> found;
        index.forEachOccurrence(text, [&](TermIndex::TermID id, size_t) { found.insert(id); });
        for (const auto& [term, id] : terms) {
            const bool expected = text.find(term) != std::string::npos;
            EXPECT_EQ(found.count(id) > 0, expected) << '"' << term << "\" in \"" << text << '"';
        }
    }
}
