#include "scoring/TermGroups.hpp"

#include "text/TextMatch.hpp"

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
}

TermGroups::Found TermGroups::find(std::string_view titleLower,
                                   std::string_view summaryLower) const {
    const std::string text = std::string(titleLower) + " " + std::string(summaryLower);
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
        uint8_t verified = 0;
        for (unsigned piece = 0; piece < pieces.size(); ++piece) {
            if ((occurrence.spans >> piece & 1u) != 0 &&
                TextMatch::contains(pieces[piece], m_terms.term(occurrence.term))) {
                verified |= static_cast<uint8_t>(1u << piece);
            }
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
