#pragma once

#include "scoring/TermIndex.hpp"
#include "text/TextMatch.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// Lists of terms of which any one may match, compiled into one TermIndex: one pass over an item's
// text tells, for every list, whether a term of it passes the term test in the title, in the
// summary and in the two together. Only the few terms that occur at all get the word-boundary
// test.
class TermGroups {
public:
    using Group = uint32_t;

    // The pieces of an item's text a group can be found in.
    enum class Piece : unsigned { title = 0, summary = 1, whole = 2 };

    // Which groups were found in which piece.
    class Found {
    public:
        bool in(Piece piece, Group group) const {
            return (m_pieces[group] >> static_cast<unsigned>(piece) & 1u) != 0;
        }

    private:
        friend class TermGroups;
        std::vector<uint8_t> m_pieces; // per group, one bit per piece
    };

    // A new group of the terms; only before build().
    Group add(const std::vector<std::string>& terms);
    // Freezes the groups; find() needs it.
    void build();

    // Callers pass lower-cased title and summary; the whole text is the two joined by a blank.
    Found find(std::string_view titleLower, std::string_view summaryLower) const;

private:
    struct TermInfo {
        TextMatch::TermTest test;
        bool spansBlank = false; // holds a blank, so it may join the title to the summary
    };

    TermIndex m_terms;
    std::vector<TermInfo> m_info; // per term, from build()
    std::vector<std::vector<Group>> m_groupsOfTerm;
    Group m_count = 0;
};

} // namespace korvane
