#include "scoring/TermGroups.hpp"

#include <array>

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
    const std::string text = TextMatch::joined({titleLower, " ", summaryLower});
    const std::array<TermIndex::Span, 3> spans = {
        TermIndex::Span{0, titleLower.size()}, TermIndex::Span{titleLower.size() + 1, text.size()},
        TermIndex::Span{0, text.size()}};
    const std::array<std::string_view, 3> pieces = {
        std::string_view(text).substr(0, titleLower.size()),
        std::string_view(text).substr(titleLower.size() + 1), text};
    Found found;
    found.m_pieces.assign(m_count, 0);
    for (const auto& occurrence : m_terms.scan(text, spans)) {
        // The scan proves which terms are absent; the term test decides on word boundaries.
        const std::string& term = m_terms.term(occurrence.term);
        const TermInfo& info = m_info[occurrence.term];
        const auto passes = [&](Piece piece) {
            const auto index = static_cast<unsigned>(piece);
            return (occurrence.spans >> index & 1u) != 0 &&
                   TextMatch::contains(pieces[index], term, info.test);
        };
        uint8_t verified = 0;
        verified |= passes(Piece::title) ? 1u : 0u;
        verified |= passes(Piece::summary) ? 2u : 0u;
        // A term without a blank cannot cross the blank between the pieces, and that blank
        // bounds a word on either side: in the whole text it passes where it passes in a piece.
        if (info.spansBlank ? passes(Piece::whole) : verified != 0) {
            verified |= 4u;
        }
        if (verified != 0) {
            for (const Group group : m_groupsOfTerm[occurrence.term]) {
                found.m_pieces[group] |= verified;
            }
        }
    }
    return found;
}

} // namespace korvane
