#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// A known organisation or product.
struct Entity {
    std::string name;
    std::string category; // "bank", "government", "tech_vendor", ...
    std::string country;  // two-letter code, or "XX" for none
    bool ai = false;

    bool operator==(const Entity&) const = default;
};

// Recognises known entities in text through an index keyed by each phrase's first word.
class EntityDB {
public:
    struct Definition {
        Entity entity;
        std::vector<std::string> aliases;
        std::vector<std::string> csAliases;
    };

    EntityDB() = default;
    explicit EntityDB(const std::vector<Definition>& definitions);

    void add(const Entity& entity, const std::vector<std::string>& aliases,
             const std::vector<std::string>& csAliases);
    size_t count() const { return m_entities.size(); }
    const std::vector<Entity>& entities() const { return m_entities; }
    // The entities found in text, each once, in load order.
    std::vector<Entity> match(std::string_view text) const;
    // The same entities as their positions in entities(), ascending.
    std::vector<size_t> matchPositions(std::string_view text) const;

    // Every entity file of the bundle, in file-name order; unreadable files are skipped.
    static EntityDB loadBundled(const std::filesystem::path& bundle);

private:
    struct Pattern {
        std::vector<std::string> lower;
        std::vector<std::string> orig;
        bool caseSensitive = false;
        size_t entity = 0;
    };
    // The patterns that begin with one lower-cased word.
    struct Key {
        std::string word;
        uint64_t hash = 0;
        std::vector<Pattern> patterns;
    };
    void index(std::string_view phrase, bool fromCsAliases, size_t entity);
    Key& keyFor(const std::string& word);
    void rehash(size_t slots);
    // Puts the key at `position` of m_keys in the first free slot from its hash on.
    void occupySlot(size_t position);
    // The key of a lower-cased word, or null; `equal` compares a key's word with the word.
    template <typename Equal>
    const Key* find(uint64_t hash, Equal equal) const;
    void matchAscii(std::string_view text, std::vector<size_t>& found) const;
    void matchWords(std::string_view text, std::vector<size_t>& found) const;

    std::vector<Entity> m_entities;
    std::vector<Key> m_keys;
    // Open addressing over m_keys (position + 1, 0 for free): one probe per word of a text
    // usually settles it, with no string built for the lookup.
    std::vector<uint32_t> m_slots;
};

} // namespace korvane
