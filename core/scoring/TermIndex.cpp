/*
 * Builds and runs a byte-level multi-pattern matcher. add() turns each distinct term into an id.
 * build() gives every byte that occurs in a term its own class, lays the terms into a trie, and
 * fills in every missing transition breadth-first using failure and dictionary links. It then
 * packs the result into m_moves. advance() walks m_moves with one load per byte and stops only
 * where some term ends, so forEachOccurrence can follow dictionary links from that node. add()
 * throws once build() has run, and scanning throws before it.
 */
#include "scoring/TermIndex.hpp"

#include <algorithm>
#include <stdexcept>

namespace korvane {

TermIndex::TermID TermIndex::add(std::string_view term) {
    // Only build() fills m_next, so a non-empty table means the terms are frozen; a term added now
    // would have no node.
    if (!m_next.empty()) {
        throw std::logic_error("TermIndex::add after build");
    }
    // try_emplace hands out the next index only for a new string, so adding "cve" twice returns
    // one id and m_terms keeps exactly one entry per id.
    const auto [it, inserted] =
        m_ids.try_emplace(std::string(term), static_cast<TermID>(m_terms.size()));
    if (inserted) {
        m_terms.emplace_back(term);
    }
    return it->second;
}

void TermIndex::build() {
    // Each byte gets the next class the first time it is seen, and class 0 is left for bytes in no
    // term: terms "ab" and "ba" give a→1, b→2 and m_classes 3.
    m_byteClass.fill(0);
    m_classes = 1;
    for (const auto& term : m_terms) {
        for (const unsigned char byte : term) {
            if (m_byteClass[byte] == 0) {
                m_byteClass[byte] = static_cast<uint8_t>(m_classes++);
            }
        }
    }

    constexpr uint32_t none = UINT32_MAX;
    // Node 0 is the root; each node owns a row of m_classes slots, and none marks an edge the trie
    // lacks so far.
    m_next.assign(m_classes, none);
    m_termAt.assign(1, noTerm);
    for (TermID id = 0; id < m_terms.size(); ++id) {
        // An empty term would end at the root, which the scan never reports, so it gets no node.
        if (m_terms[id].empty()) {
            continue;
        }
        uint32_t node = 0;
        for (const unsigned char byte : m_terms[id]) {
            uint32_t& slot = m_next[node * m_classes + m_byteClass[byte]];
            if (slot == none) {
                slot = static_cast<uint32_t>(m_termAt.size());
                m_termAt.push_back(noTerm);
                m_next.resize(m_next.size() + m_classes, none);
            }
            // The resize above may have moved the table, so read the slot again.
            node = m_next[node * m_classes + m_byteClass[byte]];
        }
        m_termAt[node] = id;
    }

    // Breadth-first: fill the missing transitions from each node's failure node, which is
    // complete by then because it lies closer to the root.
    const size_t nodes = m_termAt.size();
    std::vector<uint32_t> fail(nodes, 0);
    m_dictLink.assign(nodes, 0);
    std::vector<uint32_t> queue;
    queue.reserve(nodes);
    // The root's missing edges loop back to the root; its children keep failure node 0 from fail's
    // zero fill.
    for (uint32_t c = 0; c < m_classes; ++c) {
        uint32_t& slot = m_next[c];
        if (slot == none) {
            slot = 0;
        } else {
            queue.push_back(slot);
        }
    }
    for (size_t head = 0; head < queue.size(); ++head) {
        const uint32_t node = queue[head];
        for (uint32_t c = 0; c < m_classes; ++c) {
            // fail[node] was set before node was queued and is shallower, so its row is already
            // complete.
            const uint32_t viaFail = m_next[fail[node] * m_classes + c];
            uint32_t& slot = m_next[node * m_classes + c];
            if (slot == none) {
                slot = viaFail;
                continue;
            }
            fail[slot] = viaFail;
            // Failure nodes that end no term are skipped: the link goes to the nearest suffix node
            // that ends one, or 0.
            m_dictLink[slot] = m_termAt[viaFail] != noTerm ? viaFail : m_dictLink[viaFail];
            queue.push_back(slot);
        }
    }
    // Every m_moves entry holds node * m_classes below bit 31, so the largest row offset must stay
    // under outputFlag or it would read as the flag.
    if (nodes * m_classes >= outputFlag) {
        throw std::length_error("TermIndex: too many terms");
    }
    m_moves.resize(m_next.size());
    for (size_t i = 0; i < m_next.size(); ++i) {
        const uint32_t node = m_next[i];
        // The flag is set where a term ends at the node or at any suffix of it, so the scan stops
        // at every end forEachOccurrence must report.
        const bool output = m_termAt[node] != noTerm || m_dictLink[node] != 0;
        m_moves[i] = node * m_classes | (output ? outputFlag : 0);
    }
}

// Out of line, so the loop keeps its few values in registers instead of around the calls that
// record an occurrence.
[[gnu::noinline]] size_t TermIndex::advance(std::string_view text, size_t from,
                                            uint32_t& row) const {
    const uint32_t* const moves = m_moves.data();
    const uint8_t* const byteClass = m_byteClass.data();
    const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
    uint32_t at = row;
    for (size_t i = from; i < text.size(); ++i) {
        // at is already a row offset (node * m_classes), so adding the class finds the slot
        // without multiplying.
        const uint32_t move = moves[at + byteClass[bytes[i]]];
        at = move & ~outputFlag;
        if ((move & outputFlag) != 0) {
            // row keeps the flagged state, so the caller can read its terms and resume at i + 1
            // from the same node.
            row = at;
            return i + 1;
        }
    }
    row = at;
    return std::string_view::npos;
}

void TermIndex::checkBuilt() const {
    // An empty transition table means build() has not run, so there is nothing to scan with.
    if (m_next.empty()) {
        throw std::logic_error("TermIndex used before build");
    }
}

} // namespace korvane
