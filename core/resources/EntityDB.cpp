/*
 * Finds known entities named in a text. Each entity's name and aliases are tokenised into word
 * patterns, filed under their first lower-cased word in an open-addressing hash table: m_slots
 * holds 1-based positions in m_keys, 0 marking an empty slot, and its power-of-two size lets a
 * mask replace the modulo. Pure ASCII text is scanned in place, each word hashed as it is
 * lower-cased; other text goes through TextMatch::tokenViews. Both paths look each word up as a
 * first word and check the rest of every pattern against the words after it. Matches are entity
 * positions, sorted and de-duplicated before Entity copies are returned.
 */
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

// Callers pass the word already lower-cased, matching the lower-case list.
bool isAmbiguous(std::string_view lowerWord) {
    return std::find(ambiguousWords.begin(), ambiguousWords.end(), lowerWord) !=
           ambiguousWords.end();
}

// FNV-1a over the lower-cased bytes: the keys are hashed as stored, a text's ASCII words as they
// are read, without a lower-cased copy.
constexpr uint64_t hashStart = 14695981039346656037ULL;
constexpr uint64_t hashPrime = 1099511628211ULL;

uint64_t hashOf(std::string_view lowered) {
    uint64_t hash = hashStart;
    for (const char c : lowered) {
        // The cast to unsigned char keeps bytes above 127 from being sign-extended into the XOR.
        hash = (hash ^ static_cast<unsigned char>(c)) * hashPrime;
    }
    return hash;
}

// An ASCII letter or digit lower-cased, 0 for any other byte: the words of TextMatch's ASCII
// tokens, lowered and hashed in one pass.
constexpr std::array<unsigned char, 256> loweredWordByte = [] {
    // table{} sets every other byte to 0, which marks it as outside a word.
    std::array<unsigned char, 256> table{};
    for (int c = '0'; c <= '9'; ++c) {
        table[c] = static_cast<unsigned char>(c);
    }
    for (int c = 'a'; c <= 'z'; ++c) {
        table[c] = static_cast<unsigned char>(c);
        // Upper-case letters map to their lower case, so 'A' reads as 'a'.
        table[c - 'a' + 'A'] = static_cast<unsigned char>(c);
    }
    return table;
}();

// Whether the ASCII word, lower-cased, is `lowered`.
bool equalsLowered(std::string_view word, std::string_view lowered) {
    if (word.size() != lowered.size()) {
        return false;
    }
    for (size_t i = 0; i < word.size(); ++i) {
        // lowered is already lower case, so only the text's word is converted.
        if (TextMatch::asciiLower(word[i]) != lowered[i]) {
            return false;
        }
    }
    return true;
}

size_t slotOf(uint64_t hash, size_t mask) {
    // Folding in the high 32 bits makes the slot, which keeps only the low bits, depend on the
    // whole hash.
    return static_cast<size_t>(hash ^ (hash >> 32)) & mask;
}

std::vector<std::string> optionalStrings(const Json& object, std::string_view key) {
    const Json* value = JsonRead::optionalField(object, key);
    // An absent field gives an empty list.
    return value == nullptr ? std::vector<std::string>{} : JsonRead::asStringList(*value, key);
}

// The whole file or nothing: a decoding error anywhere skips every entity in it.
std::vector<EntityDB::Definition> definitionsFrom(const Json& json) {
    // category and country are read once per file and given to every entity in it.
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
        // ai is optional and counts as false when absent.
        const Json* ai = JsonRead::optionalField(element, "ai");
        definitions.push_back({Entity{JsonRead::string(element, "name"), category, country,
                                      ai != nullptr && JsonRead::asBoolean(*ai, "ai")},
                               optionalStrings(element, "aliases"),
                               optionalStrings(element, "csAliases")});
    }
    return definitions;
}

} // namespace

// Adding in the given order makes each entity's position its index in definitions.
EntityDB::EntityDB(const std::vector<Definition>& definitions) {
    for (const auto& definition : definitions) {
        add(definition.entity, definition.aliases, definition.csAliases);
    }
}

void EntityDB::add(const Entity& entity, const std::vector<std::string>& aliases,
                   const std::vector<std::string>& csAliases) {
    // An entity's position in m_entities is the number its patterns record, so entities must keep
    // their order and never be removed.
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
    // csAliases are always case-sensitive; names and aliases of two or more words are matched in
    // any case.
    bool caseSensitive = fromCsAliases;
    if (!fromCsAliases && words.size() == 1) {
        // Short single words ("ANZ", "IBM") are too often something else; they need a
        // case-sensitive alias.
        if (TextMatch::characterCount(words.front().orig) <= 3) {
            return;
        }
        // A listed word such as "Oracle" matches only as "Oracle", never as "oracle".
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
    // Filing under the first lower-cased word lets one lookup per text word reach every pattern
    // starting with it, whatever its case rule.
    Key& key = keyFor(pattern.lower.front());
    key.patterns.push_back(std::move(pattern));
}

template <typename Equal>
const EntityDB::Key* EntityDB::find(uint64_t hash, Equal equal) const {
    if (m_slots.empty()) {
        return nullptr;
    }
    const size_t mask = m_slots.size() - 1;
    // Keys never fill more than half the slots, so an empty slot is always reached and the probe
    // ends.
    for (size_t slot = slotOf(hash, mask);; slot = (slot + 1) & mask) {
        const uint32_t held = m_slots[slot];
        if (held == 0) {
            return nullptr;
        }
        const Key& key = m_keys[held - 1];
        // The stored hash is compared first to skip most string comparisons.
        if (key.hash == hash && equal(key.word)) {
            return &key;
        }
    }
}

EntityDB::Key& EntityDB::keyFor(const std::string& word) {
    const uint64_t hash = hashOf(word);
    if (const Key* key = find(hash, [&word](const std::string& held) { return held == word; })) {
        // find returns a const pointer; its offset from m_keys.data() gives the index of the same
        // key, now writable.
        return m_keys[static_cast<size_t>(key - m_keys.data())];
    }
    // At most half full, so a probe for an absent word ends soon.
    if (2 * (m_keys.size() + 1) > m_slots.size()) {
        rehash(std::max<size_t>(64, 2 * m_slots.size()));
    }
    // m_slots stores positions rather than pointers, so push_back moving m_keys leaves it valid;
    // the reference returned is taken only after the push.
    m_keys.push_back({word, hash, {}});
    occupySlot(m_keys.size() - 1);
    return m_keys.back();
}

void EntityDB::rehash(size_t slots) {
    // Every slot is cleared and each key placed again, since a key's slot depends on the mask and
    // so on the table size.
    m_slots.assign(slots, 0);
    for (size_t i = 0; i < m_keys.size(); ++i) {
        occupySlot(i);
    }
}

void EntityDB::occupySlot(size_t position) {
    const size_t mask = m_slots.size() - 1;
    size_t slot = slotOf(m_keys[position].hash, mask);
    while (m_slots[slot] != 0) {
        slot = (slot + 1) & mask;
    }
    // Position + 1 is stored because 0 marks an empty slot.
    m_slots[slot] = static_cast<uint32_t>(position + 1);
}

// Reads the words in place: in ASCII text a word's lower case is its bytes lowered one by one.
void EntityDB::matchAscii(std::string_view text, std::vector<size_t>& found) const {
    const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    // The words after a key, read when a phrase needs them; longer phrases read on from the last.
    std::array<std::string_view, 8> following;
    size_t at = 0;
    while (at < size) {
        // Bytes outside words are skipped before each word.
        while (at < size && loweredWordByte[bytes[at]] == 0) {
            ++at;
        }
        const size_t start = at;
        uint64_t hash = hashStart;
        for (unsigned char lowered = 0; at < size && (lowered = loweredWordByte[bytes[at]]) != 0;
             ++at) {
            hash = (hash ^ lowered) * hashPrime;
        }
        // Nothing was read only when the skip above reached the end of the text, so scanning is
        // over.
        if (at == start) {
            return;
        }
        const std::string_view word = text.substr(start, at - start);
        const Key* key =
            find(hash, [word](const std::string& held) { return equalsLowered(word, held); });
        if (key == nullptr) {
            // A word that starts no pattern costs no reading ahead.
            continue;
        }
        size_t read = 0;
        size_t next = at;
        // wordAfter(i) gives the i-th word after the key word, counting from 0; the first eight
        // are read once into following and reused by every pattern of this key, while later ones
        // are read again from the end of the cached words on each call.
        const auto wordAfter = [&](size_t i) {
            while (read <= i && read < following.size()) {
                following[read++] = TextMatch::nextAsciiWord(text, next);
            }
            if (i < following.size()) {
                return following[i];
            }
            size_t from = next;
            std::string_view later;
            for (size_t k = following.size(); k <= i; ++k) {
                later = TextMatch::nextAsciiWord(text, from);
            }
            return later;
        };
        for (const Pattern& pattern : key->patterns) {
            // A case-sensitive pattern needs the first word exactly as stored: "Oracle" in the
            // text, not "oracle".
            if (pattern.caseSensitive && word != pattern.orig[0]) {
                continue;
            }
            bool equal = true;
            for (size_t i = 1; i < pattern.lower.size() && equal; ++i) {
                const std::string_view other = wordAfter(i - 1);
                // An empty view means the text ended before the pattern did.
                equal = !other.empty() &&
                        (pattern.caseSensitive ? other == pattern.orig[i]
                                               : equalsLowered(other, pattern.lower[i]));
            }
            if (equal) {
                found.push_back(pattern.entity);
            }
        }
    }
}

void EntityDB::matchWords(std::string_view text, std::vector<size_t>& found) const {
    std::string lowered;
    const auto words = TextMatch::tokenViews(text, lowered);
    for (size_t start = 0; start < words.size(); ++start) {
        const std::string_view first = words[start].lower;
        const Key* key =
            find(hashOf(first), [first](const std::string& held) { return held == first; });
        if (key == nullptr) {
            continue;
        }
        for (const Pattern& pattern : key->patterns) {
            const size_t length = pattern.lower.size();
            // Patterns longer than the words left are skipped, which also keeps words[start + i]
            // in range.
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
}

std::vector<size_t> EntityDB::matchPositions(std::string_view text) const {
    std::vector<size_t> found;
    // Only ASCII text can be lowered byte by byte, so any other text takes the tokenising path.
    if (TextMatch::isAsciiText(text)) {
        matchAscii(text, found);
    } else {
        matchWords(text, found);
    }
    // An entity found through several aliases or places appears once, ordered by its position.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

std::vector<Entity> EntityDB::match(std::string_view text) const {
    const std::vector<size_t> found = matchPositions(text);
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
        // An unreadable file is skipped; the other files still load.
        if (!text) {
            continue;
        }
        // Parsed without exceptions: malformed text yields a discarded value and the file is
        // skipped.
        const Json json = Json::parse(*text, nullptr, false);
        if (json.is_discarded()) {
            continue;
        }
        std::vector<Definition> definitions;
        try {
            // All of a file's definitions are decoded before any is added, so a decoding error
            // leaves the database holding only the entities of other files.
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
