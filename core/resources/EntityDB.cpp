#include "resources/EntityDB.hpp"

#include "model/JsonRead.hpp"
#include "resources/CoreResources.hpp"
#include "runtime/FileIO.hpp"
#include "text/TextMatch.hpp"

#include <algorithm>
#include <array>

namespace korvane {

namespace {

// Brand names that are also everyday words; as single words they match only as written.
constexpr std::array<std::string_view, 23> ambiguousWords = {
    "apple",  "target", "square", "meta",   "block",  "origin", "visa",   "amazon",
    "oracle", "intel",  "orange", "shell",  "google", "snap",   "gap",    "next",
    "ally",   "chase",  "citi",   "stripe", "cisco",  "teams",  "outlook"};

bool isAmbiguous(std::string_view lowerWord) {
    return std::find(ambiguousWords.begin(), ambiguousWords.end(), lowerWord) !=
           ambiguousWords.end();
}

std::vector<std::string> optionalStrings(const Json& object, std::string_view key) {
    const Json* value = JsonRead::optionalField(object, key);
    return value == nullptr ? std::vector<std::string>{} : JsonRead::asStringList(*value, key);
}

// The whole file or nothing: a decoding error anywhere skips every entity in it.
std::vector<EntityDB::Definition> definitionsFrom(const Json& json) {
    JsonRead::object(json, "an entity file");
    const std::string category = JsonRead::string(json, "category");
    const std::string country = JsonRead::string(json, "country");
    const Json& list = JsonRead::field(json, "entities");
    if (!list.is_array()) {
        throw DecodeError("\"entities\" must be an array");
    }
    std::vector<EntityDB::Definition> definitions;
    definitions.reserve(list.size());
    for (const Json& element : list) {
        JsonRead::object(element, "an entity");
        const Json* ai = JsonRead::optionalField(element, "ai");
        definitions.push_back({Entity{JsonRead::string(element, "name"), category, country,
                                      ai != nullptr && JsonRead::asBoolean(*ai, "ai")},
                               optionalStrings(element, "aliases"),
                               optionalStrings(element, "csAliases")});
    }
    return definitions;
}

} // namespace

EntityDB::EntityDB(const std::vector<Definition>& definitions) {
    for (const auto& definition : definitions) {
        add(definition.entity, definition.aliases, definition.csAliases);
    }
}

void EntityDB::add(const Entity& entity, const std::vector<std::string>& aliases,
                   const std::vector<std::string>& csAliases) {
    const size_t number = m_entities.size();
    m_entities.push_back(entity);
    index(entity.name, false, number);
    for (const auto& alias : aliases) {
        index(alias, false, number);
    }
    for (const auto& alias : csAliases) {
        index(alias, true, number);
    }
}

void EntityDB::index(std::string_view phrase, bool fromCsAliases, size_t entity) {
    auto words = TextMatch::tokenize(phrase);
    if (words.empty()) {
        return;
    }
    bool caseSensitive = fromCsAliases;
    if (!fromCsAliases && words.size() == 1) {
        // Short single words ("ANZ", "IBM") are too often something else; they need a
        // case-sensitive alias.
        if (TextMatch::characterCount(words.front().orig) <= 3) {
            return;
        }
        caseSensitive = isAmbiguous(words.front().lower);
    }
    Pattern pattern;
    pattern.caseSensitive = caseSensitive;
    pattern.entity = entity;
    pattern.lower.reserve(words.size());
    pattern.orig.reserve(words.size());
    for (auto& word : words) {
        pattern.lower.push_back(std::move(word.lower));
        pattern.orig.push_back(std::move(word.orig));
    }
    const std::string key = pattern.lower.front();
    m_index[key].push_back(std::move(pattern));
}

std::vector<Entity> EntityDB::match(std::string_view text) const {
    std::string lowered;
    const auto words = TextMatch::tokenViews(text, lowered);
    std::vector<size_t> found;
    for (size_t start = 0; start < words.size(); ++start) {
        const auto it = m_index.find(words[start].lower);
        if (it == m_index.end()) {
            continue;
        }
        for (const Pattern& pattern : it->second) {
            const size_t length = pattern.lower.size();
            if (length > words.size() - start) {
                continue;
            }
            bool equal = true;
            for (size_t i = 0; i < length && equal; ++i) {
                const auto& word = words[start + i];
                equal = pattern.caseSensitive ? word.orig == pattern.orig[i]
                                              : word.lower == pattern.lower[i];
            }
            if (equal) {
                found.push_back(pattern.entity);
            }
        }
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    std::vector<Entity> entities;
    entities.reserve(found.size());
    for (const size_t number : found) {
        entities.push_back(m_entities[number]);
    }
    return entities;
}

EntityDB EntityDB::loadBundled(const std::filesystem::path& bundle) {
    EntityDB db;
    for (const auto& file : CoreResources::jsonFiles(bundle, "entities")) {
        const auto text = FileIO::readAll(file);
        if (!text) {
            continue;
        }
        const Json json = Json::parse(*text, nullptr, false);
        if (json.is_discarded()) {
            continue;
        }
        std::vector<Definition> definitions;
        try {
            definitions = definitionsFrom(json);
        } catch (const DecodeError&) {
            continue;
        }
        for (const auto& definition : definitions) {
            db.add(definition.entity, definition.aliases, definition.csAliases);
        }
    }
    return db;
}

} // namespace korvane
