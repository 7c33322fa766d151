#include "scoring/TermGroups.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace korvane {

TermGroups::Group TermGroups::add(const std::vector<std::string>& terms) {
    const Group group = m_count++;
    for (const auto& term : terms) {
        const TermIndex::TermID id = m_terms.add(term);
        if (id >= m_groupsOfTerm.size()) {
            m_groupsOfTerm.resize(id + 1);
        }
        m_groupsOfTerm[id].push_back(group);
    }
    return group;
}

void TermGroups::build() {
    m_terms.build();
    m_info.clear();
    for (TermIndex::TermID id = 0; id < m_terms.size(); ++id) {
        const std::string& term = m_terms.term(id);
        m_info.push_back({TextMatch::termTest(term), term.find(' ') != std::string::npos});
    }
}

TermGroups::Found TermGroups::find(std::string_view titleLower,
                                   std::string_view summaryLower) const {
    // Both buffers are reused from call to call on a thread: every item of a window comes here.
    thread_local std::string text;
    text.assign(titleLower);
    text += ' ';
    text += summaryLower;
    // Each piece as [begin, end) of the whole text, in the order of Piece.
    const std::array<std::pair<size_t, size_t>, 3> pieces = {
        std::pair<size_t, size_t>{0, titleLower.size()},
        {titleLower.size() + 1, text.size()},
        {0, text.size()}};
    struct Seen {
        TermIndex::TermID term = 0;
        uint8_t passed = 0; // one bit per piece
        // Per piece, where the term test takes up the search again: after the last occurrence
        // that failed it, as contains() does.
        std::array<size_t, 3> from{};
    };
    // A text holds few distinct terms, so a linear search beats clearing a table of all terms.
    thread_local std::vector<Seen> seen;
    seen.clear();
    m_terms.forEachOccurrence(text, [&](TermIndex::TermID id, size_t end) {
        auto entry =
            std::find_if(seen.begin(), seen.end(), [id](const Seen& s) { return s.term == id; });
        if (entry == seen.end()) {
            entry = seen.insert(seen.end(), {id, 0, {pieces[0].first, pieces[1].first, 0}});
        }
        const TermInfo& info = m_info[id];
        const size_t begin = end - m_terms.term(id).size();
        // A term without a blank cannot cross the blank between the pieces, and that blank bounds
        // a word on either side: in the whole text it passes where it passes in a piece.
        const unsigned pieceCount = info.spansBlank ? 3 : 2;
        for (unsigned p = 0; p < pieceCount; ++p) {
            const auto [pieceBegin, pieceEnd] = pieces[p];
            if ((entry->passed >> p & 1u) != 0 || begin < entry->from[p] || end > pieceEnd) {
                continue;
            }
            const std::string_view piece =
                std::string_view(text).substr(pieceBegin, pieceEnd - pieceBegin);
            if (TextMatch::passesAt(piece, begin - pieceBegin, end - pieceBegin, info.test)) {
                entry->passed |= static_cast<uint8_t>(1u << p);
            } else {
                entry->from[p] = end;
            }
        }
    });
    Found found;
    found.m_pieces.assign(m_count, 0);
    for (const Seen& s : seen) {
        uint8_t verified = s.passed & 3u;
        if (m_info[s.term].spansBlank ? (s.passed & 4u) != 0 : verified != 0) {
            verified |= 4u;
        }
        if (verified != 0) {
            for (const Group group : m_groupsOfTerm[s.term]) {
                found.m_pieces[group] |= verified;
            }
        }
    }
    return found;
}

} // namespace korvane
