/*
 * Decodes the scoring rule set from parsed JSON into a Rules value and answers severity questions
 * from its thresholds. fromJson wraps the root in Object, which carries the key path, so any
 * missing key, wrong type or non-object throws a DecodeError that names the full path. Small
 * per-section decoders build each struct from nested Objects, and optional sections fall back to
 * defaults. loadBundled finds rules.json in the bundle's config folder, parses it without
 * exceptions and turns every failure into one FatalError, adding the id when a fixed-role event
 * type is absent.
 */
#include "resources/Rules.hpp"

#include "resources/CoreResources.hpp"
#include "runtime/FatalError.hpp"
#include "runtime/FileIO.hpp"
#include "text/Decimal.hpp"

#include <algorithm>

namespace korvane {

namespace {

// Every decoding failure goes through here, so each message is the path followed by the problem,
// e.g. "scale.records[2].min must be a number".
[[noreturn]] void fail(const std::string& path, std::string_view problem) {
    throw DecodeError(path + " " + std::string(problem));
}

double numberAt(const Json& value, const std::string& path) {
    if (!value.is_number()) {
        fail(path, "must be a number");
    }
    // Any JSON number passes, integer or floating, and comes back as a double.
    return value.get<double>();
}

std::string stringAt(const Json& value, const std::string& path) {
    if (!value.is_string()) {
        fail(path, "must be a string");
    }
    return value.get<std::string>();
}

std::vector<std::string> stringsAt(const Json& value, const std::string& path) {
    if (!value.is_array()) {
        fail(path, "must be a list of strings");
    }
    std::vector<std::string> strings;
    strings.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        // Each element's path gets its index, so a bad third element reports as "…[2] must be a
        // string".
        strings.push_back(stringAt(value[i], path + "[" + std::to_string(i) + "]"));
    }
    return strings;
}

// A JSON object with the key path that leads to it, so every error names the full path
// ("eventTypes[3].base must be a number").
class Object {
public:
    // m_value is a reference, so the Json passed in must outlive this Object. An empty path marks
    // the root, which is reported as "the rule set".
    Object(const Json& value, std::string path)
        : m_value(value)
        , m_path(std::move(path)) {
        if (!m_value.is_object()) {
            fail(m_path.empty() ? "the rule set" : m_path, "must be a JSON object");
        }
    }

    double number(std::string_view key) const { return numberAt(required(key), pathOf(key)); }
    std::string string(std::string_view key) const { return stringAt(required(key), pathOf(key)); }
    std::vector<std::string> strings(std::string_view key) const {
        return stringsAt(required(key), pathOf(key));
    }
    // Nested objects extend the path with a dot: "sensitiveData" under "scale" reports as
    // "scale.sensitiveData".
    Object object(std::string_view key) const { return Object(required(key), pathOf(key)); }

    // An absent key and a JSON null both give nullopt, but a present value that is not a list of
    // strings still fails.
    std::optional<std::vector<std::string>> optionalStrings(std::string_view key) const {
        const Json* value = optional(key);
        if (value == nullptr) {
            return std::nullopt;
        }
        return stringsAt(*value, pathOf(key));
    }
    std::optional<bool> optionalBoolean(std::string_view key) const {
        const Json* value = optional(key);
        if (value == nullptr) {
            return std::nullopt;
        }
        if (!value->is_boolean()) {
            fail(pathOf(key), "must be a boolean");
        }
        return value->get<bool>();
    }

    // A required list of objects, each decoded by decode(Object).
    template <typename Decode>
    auto objects(std::string_view key, Decode decode) const {
        // Each element is wrapped in an Object with its indexed path, so decode's errors read like
        // "floors[1].id is missing".
        return listAt(required(key), pathOf(key),
                      [&decode](const Json& element, const std::string& path) {
                          return decode(Object(element, path));
                      });
    }

    const Json& json() const { return m_value; }
    std::string pathOf(std::string_view key) const {
        // At the root the path is empty, so top-level keys appear bare ("thresholds") rather than
        // as ".thresholds".
        return m_path.empty() ? std::string(key) : m_path + "." + std::string(key);
    }
    const Json* optional(std::string_view key) const {
        const auto it = m_value.find(key);
        // A key that holds null counts as absent. Optional fields therefore accept null, and
        // required ones report it as "is missing".
        return it == m_value.end() || it->is_null() ? nullptr : &*it;
    }

    // A list whose elements are decoded by decode(element, elementPath).
    template <typename Decode>
    static auto listAt(const Json& value, const std::string& path, Decode decode) {
        using T = decltype(decode(value, path));
        if (!value.is_array()) {
            fail(path, "must be a list");
        }
        std::vector<T> list;
        list.reserve(value.size());
        for (size_t i = 0; i < value.size(); ++i) {
            // The element type is whatever decode returns. Elements keep file order, and the first
            // bad element stops the whole decode.
            list.push_back(decode(value[i], path + "[" + std::to_string(i) + "]"));
        }
        return list;
    }

private:
    const Json& required(std::string_view key) const {
        const Json* value = optional(key);
        if (value == nullptr) {
            fail(pathOf(key), "is missing");
        }
        return *value;
    }

    const Json& m_value;
    std::string m_path;
};

Rules::Tier tierFrom(const Object& o) {
    return {o.number("min"), o.number("points")};
}

std::vector<Rules::Tier> tiersFrom(const Object& o, std::string_view key) {
    // Tiers keep file order; nothing here sorts them or checks their min values.
    return o.objects(key, tierFrom);
}

Rules::EventType eventTypeFrom(const Object& o) {
    // "all" starts as nullopt and is filled below, because it is a list of lists and needs listAt
    // with stringsAt for each element.
    Rules::EventType type{o.string("id"),           o.string("label"), o.number("base"),
                          o.optionalStrings("any"), std::nullopt,      o.optionalStrings("unless")};
    if (const Json* all = o.optional("all")) {
        // For example, [["a","b"],["c"]] gives two string lists, and a non-list element fails at
        // "….all[1]".
        type.all = Object::listAt(*all, o.pathOf("all"), stringsAt);
    }
    return type;
}

Rules::Scale scaleFrom(const Object& o) {
    // sensitiveData is required inside scale; its keys report under that path, e.g.
    // "scale.sensitiveData.cap".
    const Object sensitive = o.object("sensitiveData");
    return {tiersFrom(o, "records"),
            o.strings("millionsPhrases"),
            o.number("millionsPoints"),
            tiersFrom(o, "exposedDevices"),
            {sensitive.number("pointsEach"), sensitive.number("cap"),
             sensitive.objects("types", [](const Object& type) {
                 return Rules::SensitiveType{type.string("id"), type.strings("terms")};
             })}};
}

Rules::Reach reachFrom(const Object& o) {
    return {o.string("id"), o.string("label"), o.number("points"), o.strings("terms")};
}

Rules::Exploit exploitFrom(const Object& o) {
    return {o.number("kev"),
            o.number("unauthRCE"),
            o.number("noInteraction"),
            o.number("publicPoC"),
            o.number("epss"),
            o.number("epssThreshold"),
            o.strings("unauthRCETerms"),
            o.strings("noInteractionTerms"),
            o.strings("pocTerms")};
}

Rules::ConfirmationRules confirmationFrom(const Object& o) {
    return {o.number("officialOrCorroborated"), o.number("singleReputable"), o.number("claimed"),
            o.number("social"), o.strings("hedgeTerms")};
}

Rules::Noise noiseFrom(const Object& o) {
    return {o.strings("dropTitleTerms"), o.strings("researchCapTerms"), o.number("maxAgeHours")};
}

std::optional<std::vector<Rules::Condition>> conditionsFrom(const Object& o, std::string_view key) {
    const auto tokens = o.optionalStrings(key);
    if (!tokens) {
        return std::nullopt;
    }
    std::vector<Rules::Condition> conditions;
    conditions.reserve(tokens->size());
    // An unknown token does not fail; it parses to Kind::never and is kept.
    for (const auto& token : *tokens) {
        conditions.push_back(Rules::Condition::parse(token));
    }
    return conditions;
}

// floorLevel accepts any string, so an unrecognised "floor" value becomes high instead of failing
// the decode.
Rules::Floor floorFrom(const Object& o) {
    return {o.string("id"),
            o.string("label"),
            Rules::floorLevel(o.string("floor")),
            o.optionalStrings("sector"),
            o.optionalStrings("typesAny"),
            o.optionalStrings("productAny"),
            o.optionalBoolean("requireHome"),
            conditionsFrom(o, "criticalIf"),
            o.optionalBoolean("requireKev")};
}

Rules::BreachRow breachRowFrom(const Object& o) {
    const auto min = o.optional("min");
    // A row without "min" (or with null) starts at 0 records. Its three level strings go through
    // floorLevel and default to high.
    return {min ? numberAt(*min, o.pathOf("min")) : 0, Rules::floorLevel(o.string("elsewhere")),
            Rules::floorLevel(o.string("home")), Rules::floorLevel(o.string("homeConfirmed"))};
}

// Optional: a rule file without it sets no level by a breach's size.
Rules::BreachScale breachScaleFrom(const Object& root) {
    const Json* json = root.optional("breachScale");
    if (json == nullptr) {
        // The default BreachScale has no rows, so a breach's size sets no level.
        return {};
    }
    const Object o(*json, root.pathOf("breachScale"));
    return {o.objects("rows", breachRowFrom), breachRowFrom(o.object("sensitive")),
            o.strings("sensitiveTypes")};
}

std::map<std::string, double, std::less<>> sectorFrom(const Object& o) {
    std::map<std::string, double, std::less<>> weights;
    // Each key is a category and each value must be a number. The std::less<> comparator lets
    // sectorWeight look up a string_view without building a string.
    for (const auto& [category, weight] : o.json().items()) {
        weights.emplace(category, numberAt(weight, o.pathOf(category)));
    }
    return weights;
}

std::map<std::string, std::string, std::less<>> labelsFrom(const Object& o) {
    std::map<std::string, std::string, std::less<>> labels;
    for (const auto& [key, label] : o.json().items()) {
        labels.emplace(key, stringAt(label, o.pathOf(key)));
    }
    return labels;
}

// Decision names as CISA writes them ("Act", "Attend", "Track*", "Track") to floor levels.
Rules::SSVCFloors ssvcFrom(const Object& root) {
    const Json* json = root.optional("ssvc");
    if (json == nullptr) {
        // With no "ssvc" key, the member's defaults stay: Act floors at critical and Attend at
        // high.
        return {};
    }
    const Object o(*json, root.pathOf("ssvc"));
    const Object floors = o.object("floors");
    // Starting from an empty map drops those defaults, so once the file has "ssvc", only the
    // decisions listed under floors raise a level.
    Rules::SSVCFloors ssvc{{}};
    for (const auto& [name, level] : floors.json().items()) {
        const auto decision = SSVC::decisionFrom(name);
        if (!decision) {
            fail(floors.pathOf(name), "is no SSVC decision");
        }
        // The level string goes through floorLevel, so an unknown word acts as high.
        ssvc.floors.emplace(*decision, Rules::floorLevel(stringAt(level, floors.pathOf(name))));
    }
    return ssvc;
}

// The points of an optional {"points": n} object at key.
double optionalPoints(const Object& root, std::string_view key, double builtIn) {
    const Json* json = root.optional(key);
    // An absent or null key keeps builtIn. If the key is present, it must be an object with a
    // numeric "points".
    return json == nullptr ? builtIn : Object(*json, root.pathOf(key)).number("points");
}

// Each list the file leaves out keeps its built-in value.
Vocabulary vocabularyFrom(const Object& root) {
    Vocabulary vocabulary = Vocabulary::builtIn();
    const Json* json = root.optional("vocabulary");
    if (json == nullptr) {
        return vocabulary;
    }
    const Object o(*json, root.pathOf("vocabulary"));
    if (auto terms = o.optionalStrings("customerDataTerms")) {
        vocabulary.customerDataTerms = std::move(*terms);
    }
    if (auto agencies = o.optionalStrings("advisoryAgencies")) {
        vocabulary.advisoryAgencies = std::move(*agencies);
    }
    // When placeWords is given, the whole list is replaced; rows are not merged with the built-in
    // ones.
    if (o.optional("placeWords") != nullptr) {
        vocabulary.placeWords = o.objects("placeWords", [](const Object& row) {
            return Vocabulary::PlaceWords{row.string("country"), row.strings("words")};
        });
    }
    if (auto terms = o.optionalStrings("limitingTerms")) {
        vocabulary.limitingTerms = std::move(*terms);
    }
    if (auto words = o.optionalStrings("attackerWords")) {
        vocabulary.attackerWords = std::move(*words);
    }
    if (auto terms = o.optionalStrings("confirmedTerms")) {
        vocabulary.confirmedTerms = std::move(*terms);
    }
    if (o.optional("categoryLabels") != nullptr) {
        vocabulary.categoryLabels = labelsFrom(o.object("categoryLabels"));
    }
    return vocabulary;
}

void requireFixedEventTypes(const std::vector<Rules::EventType>& types) {
    // Called after every section has decoded, so a schema error anywhere else is reported first,
    // as a plain DecodeError.
    for (const std::string_view id : EventTypeID::withFixedRoles) {
        if (std::none_of(types.begin(), types.end(),
                         [id](const Rules::EventType& type) { return type.id == id; })) {
            throw MissingEventTypeError("eventTypes has no type \"" + std::string(id) + "\"");
        }
    }
}

} // namespace

Rules Rules::fromJson(const Json& json) {
    const Object root(json, "");
    const Object thresholds = root.object("thresholds");
    Rules rules;
    // Nothing checks that medium ≤ high ≤ critical; severity() and minScore() assume that order.
    rules.thresholds = {thresholds.number("medium"), thresholds.number("high"),
                        thresholds.number("critical")};
    rules.eventTypes = root.objects("eventTypes", eventTypeFrom);
    rules.scale = scaleFrom(root.object("scale"));
    rules.sector = sectorFrom(root.object("sector"));
    rules.productReach = root.objects("productReach", reachFrom);
    rules.exploit = exploitFrom(root.object("exploit"));
    rules.confirmation = confirmationFrom(root.object("confirmation"));
    rules.noise = noiseFrom(root.object("noise"));
    rules.floors = root.objects("floors", floorFrom);
    rules.breachScale = breachScaleFrom(root);
    rules.cvssPoints = tiersFrom(root, "cvssPoints");
    rules.vocabulary = vocabularyFrom(root);
    rules.ssvc = ssvcFrom(root);
    // The member's default value (10) is passed as builtIn, so a file without the key keeps 10;
    // watchlist keeps 15 the same way.
    rules.ransomwareCampaignPoints =
        optionalPoints(root, "ransomwareCampaign", rules.ransomwareCampaignPoints);
    rules.watchlistPoints = optionalPoints(root, "watchlist", rules.watchlistPoints);
    requireFixedEventTypes(rules.eventTypes);
    return rules;
}

Rules Rules::loadBundled(const std::filesystem::path& bundle) {
    // The bundle check comes first, so a bundle that is not a folder reports its own message
    // rather than the rules.json one.
    CoreResources::requireBundle(bundle);
    const FatalError invalid("Korvane: rules.json missing or invalid in resource bundle");
    const auto folder = CoreResources::dir(bundle, "config");
    if (!folder) {
        throw invalid;
    }
    const auto text = FileIO::readAll(*folder / "rules.json");
    if (!text) {
        throw invalid;
    }
    // With no callback and exceptions turned off, malformed text gives a discarded value instead
    // of throwing, and that case is checked just below.
    const Json json = Json::parse(*text, nullptr, false);
    if (json.is_discarded()) {
        throw invalid;
    }
    try {
        return fromJson(json);
    } catch (const MissingEventTypeError& missing) {
        throw FatalError(std::string(invalid.what()) + ": " + missing.what());
    } catch (const DecodeError&) {
        // Every other decode problem collapses into the fixed message, and the failing path is not
        // kept.
        throw invalid;
    }
}

// Names must match exactly and are case-sensitive. "records>=1000000" gives recordsAtLeast with
// minRecords 1000000.
Rules::Condition Rules::Condition::parse(std::string_view token) {
    static const std::map<std::string, Kind, std::less<>> named = {
        {"home_country", Kind::homeCountry},
        {"customer_data", Kind::customerData},
        {"outage", Kind::outage},
        {"ransomware", Kind::ransomware},
        {"kev+unauthRCE", Kind::kevAndUnauthRCE},
        {"kev+unconditional", Kind::kevUnconditional},
        {"ransomware+home_country", Kind::ransomwareAtHome},
    };
    if (const auto it = named.find(token); it != named.end()) {
        return {it->second, 0};
    }
    constexpr std::string_view recordsPrefix = "records>=";
    if (token.starts_with(recordsPrefix)) {
        // If the text after the prefix does not parse as a decimal, as in "records>=many", it
        // falls through to never.
        if (const auto minimum = Decimal::parse(token.substr(recordsPrefix.size()))) {
            return {Kind::recordsAtLeast, *minimum};
        }
    }
    // A default Condition has Kind::never and minRecords 0, so it never holds.
    return {};
}

// The comparison is exact, so "Low" or "CRITICAL" also fall through to high.
Severity Rules::floorLevel(std::string_view text) {
    if (text == "low") {
        return Severity::low;
    }
    if (text == "medium") {
        return Severity::medium;
    }
    if (text == "critical") {
        return Severity::critical;
    }
    return Severity::high;
}

// Checks run from the top level down. With thresholds 30/60/85, a score of 70 misses critical and
// meets high, so it is high; a score of 29.9 is low.
Severity Rules::severity(double score) const {
    if (score >= thresholds.critical) {
        return Severity::critical;
    }
    if (score >= thresholds.high) {
        return Severity::high;
    }
    if (score >= thresholds.medium) {
        return Severity::medium;
    }
    return Severity::low;
}

// This is the lowest score that severity() maps to each level. Low needs no threshold, so it
// starts at 0.
double Rules::minScore(Severity severity) const {
    switch (severity) {
    case Severity::low:
        return 0;
    case Severity::medium:
        return thresholds.medium;
    case Severity::high:
        return thresholds.high;
    case Severity::critical:
        return thresholds.critical;
    }
    // Reached only when severity holds a value outside the enum's named cases.
    return 0;
}

double Rules::sectorWeight(std::string_view category) const {
    const auto it = sector.find(category);
    // A category missing from the map weighs 0, so it adds no sector points.
    return it == sector.end() ? 0 : it->second;
}

} // namespace korvane
