#include "scoring/TermGroups.hpp"
#include "text/TextMatch.hpp"

#include <gtest/gtest.h>

#include <random>

using namespace korvane;
using Piece = TermGroups::Piece;

namespace {

// Letters, digits, blanks, punctuation, a two-byte letter and a combining mark, so terms overlap
// themselves ("a.a" in "a.a.a") and boundaries fall on characters beyond ASCII.
const std::vector<std::string> characters = {"a", "a", "b",        "1",       " ",
                                             " ", ".", "\xc3\xa9", "\xcc\x81"};

std::string randomText(std::mt19937& random, size_t length) {
    std::string text;
    for (size_t i = 0; i < length; ++i) {
        text += characters[random() % characters.size()];
    }
    return text;
}

} // namespace

// The groups are found where the term test passes, piece by piece, as contains() judges it.
TEST(TermGroupsTest, findsWhatTheTermTestFindsInEachPiece) {
    std::mt19937 random(11);
    TermGroups groups;
    std::vector<std::pair<std::string, TermGroups::Group>> terms;
    for (int i = 0; i < 200; ++i) {
        std::string term = randomText(random, 1 + random() % 4);
        terms.emplace_back(term, groups.add({term}));
    }
    const std::vector<std::pair<std::string, TermGroups::Group>> chosen = {
        {"a.a", groups.add({"a.a"})}, {"a a", groups.add({"a a"})}, {"aa", groups.add({"aa"})}};
    terms.insert(terms.end(), chosen.begin(), chosen.end());
    groups.build();

    const std::vector<std::pair<std::string, std::string>> fixed = {
        {"ba.a.a", "a.a."}, {"xa", "a yaa"}, {"aaa", "a.a.ab"}, {"", ""}};
    std::vector<std::pair<std::string, std::string>> texts = fixed;
    for (int round = 0; round < 400; ++round) {
        texts.emplace_back(randomText(random, random() % 25), randomText(random, random() % 40));
    }
    for (const auto& [title, summary] : texts) {
        const TermGroups::Found found = groups.find(title, summary);
        const std::string whole = title + " " + summary;
        for (const auto& [term, group] : terms) {
            const std::string where = '"' + term + "\" in \"" + title + "\" / \"" + summary + '"';
            EXPECT_EQ(found.in(Piece::title, group), TextMatch::contains(title, term)) << where;
            EXPECT_EQ(found.in(Piece::summary, group), TextMatch::contains(summary, term)) << where;
            EXPECT_EQ(found.in(Piece::whole, group), TextMatch::contains(whole, term)) << where;
        }
    }
}
