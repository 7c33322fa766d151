#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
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

    // Every entity file of the bundle, in file-name order; unreadable files are skipped.
    static EntityDB loadBundled(const std::filesystem::path& bundle);

private:
    struct Pattern {
        std::vector<std::string> lower;
        std::vector<std::string> orig;
        bool caseSensitive = false;
        size_t entity = 0;
    };
    void index(std::string_view phrase, bool fromCsAliases, size_t entity);

    std::vector<Entity> m_entities;
    // Looked up with views of the text's words, without a string each.
    struct WordHash {
        using is_transparent = void;
        size_t operator()(std::string_view word) const {
            return std::hash<std::string_view>{}(word);
        }
    };
    std::unordered_map<std::string, std::vector<Pattern>, WordHash, std::equal_to<>> m_index;
};

} // namespace korvane
