#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace korvane {

// Finds which of a fixed set of terms occur in a text as plain substrings, in one pass over the
// text (Aho-Corasick over bytes). Item analysis tries hundreds of rule terms on every item; the
// word-boundary test then runs only for the few terms that occur at all.
class TermIndex {
public:
    using TermID = uint32_t;

    // The id of a term, adding it on first use; equal terms share an id. Only before build().
    TermID add(std::string_view term);
    const std::string& term(TermID id) const { return m_terms[id]; }
    size_t size() const { return m_terms.size(); }

    // Freezes the set of terms; forEachOccurrence() needs it.
    void build();

    // Calls onTerm(id, end) for every occurrence of a term, overlapping ones too, in the order of
    // their ends (the position after the last byte). The empty term never occurs.
    template <typename OnTerm>
    void forEachOccurrence(std::string_view text, OnTerm onTerm) const {
        checkBuilt();
        uint32_t row = 0;
        for (size_t end = advance(text, 0, row); end != std::string_view::npos;
             end = advance(text, end, row)) {
            const uint32_t state = row / m_classes;
            for (uint32_t node = m_termAt[state] != noTerm ? state : m_dictLink[state]; node != 0;
                 node = m_dictLink[node]) {
                onTerm(m_termAt[node], end);
            }
        }
    }

private:
    static constexpr uint32_t noTerm = UINT32_MAX;

    // Moves the automaton (at row) over text from `from` until a term ends: the position after
    // that byte, or npos at the end of the text.
    size_t advance(std::string_view text, size_t from, uint32_t& row) const;
    void checkBuilt() const;

    std::vector<std::string> m_terms;
    std::unordered_map<std::string, TermID> m_ids;

    // Bytes that occur in no term share class 0, which keeps the transition table small.
    std::array<uint8_t, 256> m_byteClass{};
    uint32_t m_classes = 1;
    std::vector<uint32_t> m_next;     // node * m_classes + class -> node (a complete automaton)
    std::vector<uint32_t> m_termAt;   // node -> term ending exactly there, or noTerm
    std::vector<uint32_t> m_dictLink; // node -> nearest proper suffix node with a term, or 0
    // m_next for the scan: the next node's row (node * m_classes), and outputFlag when a term
    // ends there, so a byte costs one load and nothing else where no term ends.
    static constexpr uint32_t outputFlag = 1u << 31;
    std::vector<uint32_t> m_moves;
};

} // namespace korvane
