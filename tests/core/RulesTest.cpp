/*
 * Checks that Rules::fromJson turns the rules fixture into typed fields and that it rejects
 * malformed input with a DecodeError naming the JSON path. It also checks that Rules::loadBundled
 * turns every load failure into a FatalError with one fixed message. Each test starts from a fresh
 * parse of the valid fixture and edits that Json value before decoding, so cases never leak into
 * each other. Further tests cover severity lookup from score thresholds, typing of floor levels
 * and criticalIf strings at load, optional keys that default when absent, required event types,
 * and vocabulary lists that each replace one built-in list.
 */
#include "resources/Rules.hpp"

#include "runtime/FatalError.hpp"

#include "TestSupport.hpp"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using namespace korvane;
using korvane::test::TempDir;
namespace fs = std::filesystem;

namespace {

// Reads and parses the fixture on every call, so each caller gets its own copy to mutate.
Json validJson() {
    return Json::parse(test::readFile(test::fixture("rules/valid.json")));
}

// Runs load and returns the FatalError text, or "no error" when load returns normally; any other
// exception type passes through to the test.
std::string fatalMessage(const std::function<void()>& load) {
    try {
        load();
    } catch (const FatalError& error) {
        return error.what();
    }
    return "no error";
}

// Every bundle load failure reports this text; a missing event type appends ": " and its own
// message, as the fixed-role test checks.
const std::string invalidRules = "Korvane: rules.json missing or invalid in resource bundle";

} // namespace

TEST(RulesTest, decodesTheWholeSchema) {
    const Rules rules = Rules::fromJson(validJson());
    EXPECT_EQ(rules.thresholds.high, 60.5);
    ASSERT_EQ(rules.eventTypes.size(), 9u);
    EXPECT_EQ(rules.eventTypes[0].any, (std::vector<std::string>{"ransomware", "lockbit"}));
    EXPECT_FALSE(rules.eventTypes[0].all);
    EXPECT_FALSE(rules.eventTypes[1].any); // null
    EXPECT_EQ(rules.eventTypes[1].all,
              (std::vector<std::vector<std::string>>{{"data", "records"}, {"stolen", "leaked"}}));
    EXPECT_EQ(rules.eventTypes[1].base, 25.5);
    // Type 2 gives neither list, so both optionals stay empty.
    EXPECT_FALSE(rules.eventTypes[2].any || rules.eventTypes[2].all);
    EXPECT_EQ(rules.scale.records[1].min, 1'000'000);
    EXPECT_EQ(rules.scale.sensitiveData.types[0].id, "passport");
    EXPECT_EQ(rules.productReach[0].terms, std::vector<std::string>{"vpn"});
    EXPECT_EQ(rules.exploit.epssThreshold, 0.5);
    EXPECT_EQ(rules.confirmation.social, 0.5);
    EXPECT_EQ(rules.noise.maxAgeHours, 72);
    ASSERT_EQ(rules.floors.size(), 2u);
    EXPECT_EQ(rules.floors[0].requireHome, true);
    using Kind = Rules::Condition::Kind;
    // criticalIf strings are parsed at load: a bare name carries 0, and records>= carries its
    // number, here one million.
    EXPECT_EQ(rules.floors[0].criticalIf,
              (std::vector<Rules::Condition>{{Kind::homeCountry, 0}, {Kind::recordsAtLeast, 1e6}}));
    EXPECT_FALSE(rules.floors[0].productAny); // null
    // Floor 1 leaves every optional filter unset.
    EXPECT_FALSE(rules.floors[1].sector || rules.floors[1].typesAny ||
                 rules.floors[1].requireHome || rules.floors[1].criticalIf);
    EXPECT_EQ(rules.cvssPoints.size(), 2u);
}

TEST(RulesTest, anEmptyAllStaysDistinctFromNone) {
    Json json = validJson();
    // An explicit empty array yields an engaged optional holding an empty vector, not nullopt, so
    // an empty list stays distinguishable from an absent one.
    json["eventTypes"][2]["all"] = Json::array();
    json["eventTypes"][2]["any"] = Json::array();
    const Rules rules = Rules::fromJson(json);
    ASSERT_TRUE(rules.eventTypes[2].all && rules.eventTypes[2].any);
    EXPECT_TRUE(rules.eventTypes[2].all->empty());
    EXPECT_TRUE(rules.eventTypes[2].any->empty());
}

TEST(RulesTest, strictDecodingNamesTheKeyPath) {
    struct Case {
        const char* pointer;
        std::optional<Json> replacement; // absent: remove the key
        const char* message;
    };
    // Messages use dots for object keys and [n] for indexes, so /eventTypes/1/all/1/0 becomes
    // eventTypes[1].all[1][0]; a key set to null reports "is missing", just as a removed key does.
    const std::vector<Case> cases = {
        {"/cvssPoints", std::nullopt, "cvssPoints is missing"},
        {"/thresholds/high", Json(nullptr), "thresholds.high is missing"},
        {"/eventTypes/2/base", Json("20"), "eventTypes[2].base must be a number"},
        {"/eventTypes/0/any", Json("ransomware"), "eventTypes[0].any must be a list of strings"},
        {"/eventTypes/1/all/1/0", Json(3), "eventTypes[1].all[1][0] must be a string"},
        {"/scale/sensitiveData/types/0/terms", std::nullopt,
         "scale.sensitiveData.types[0].terms is missing"},
        {"/sector/bank", Json("high"), "sector.bank must be a number"},
        {"/floors/0/requireHome", Json("yes"), "floors[0].requireHome must be a boolean"},
        {"/floors/1/floor", Json(2), "floors[1].floor must be a string"},
        {"/floors", Json::object(), "floors must be a list"},
        {"/noise", Json::array(), "noise must be a JSON object"},
        {"/exploit/kev", Json(true), "exploit.kev must be a number"},
        {"/cvssPoints/1", Json(9), "cvssPoints[1] must be a JSON object"},
    };
    for (const auto& c : cases) {
        Json json = validJson();
        const Json::json_pointer pointer(c.pointer);
        if (c.replacement) {
            json[pointer] = *c.replacement;
        } else {
            // Removal erases the last token from its parent, so "/cvssPoints" erases the key
            // cvssPoints from the root object.
            json[pointer.parent_pointer()].erase(pointer.back());
        }
        try {
            Rules::fromJson(json);
            // Reaching this line means decoding accepted the broken input.
            ADD_FAILURE() << c.pointer << ": no error";
        } catch (const DecodeError& error) {
            EXPECT_EQ(std::string(error.what()), c.message) << c.pointer;
        }
    }
    // A root that is not an object is rejected too.
    EXPECT_THROW(Rules::fromJson(Json::array()), DecodeError);
}

TEST(RulesTest, severityThresholdsAreInclusive) {
    const Rules rules = Rules::fromJson(validJson());
    // With the fixture's thresholds of 35, 60.5 and 80, a score equal to a threshold takes that
    // level, while 60.49 falls to medium.
    EXPECT_EQ(rules.severity(60.5), Severity::high);
    EXPECT_EQ(rules.severity(60.49), Severity::medium);
    EXPECT_EQ(rules.severity(80), Severity::critical);
    EXPECT_EQ(rules.severity(35), Severity::medium);
    // Scores below the medium threshold, negatives included, are low.
    EXPECT_EQ(rules.severity(-5), Severity::low);
    // NaN compares false against every threshold and so lands on low.
    EXPECT_EQ(rules.severity(std::nan("")), Severity::low);
    // minScore(low) is 0 rather than a threshold from the file.
    EXPECT_EQ(rules.minScore(Severity::low), 0);
    EXPECT_EQ(rules.minScore(Severity::medium), 35);
    EXPECT_EQ(rules.minScore(Severity::critical), 80);
    EXPECT_EQ(rules.sectorWeight("government"), 18.5);
    // A sector absent from the table weighs 0 instead of failing.
    EXPECT_EQ(rules.sectorWeight("bakery"), 0);
}

TEST(RulesTest, loadBundledReadsTheConfigFolder) {
    TempDir dir;
    // loadBundled takes the bundle folder and reads config/rules.json inside it.
    const fs::path bundle = dir.path() / "Korvane_KorvaneCore.bundle";
    dir.write("Korvane_KorvaneCore.bundle/config/rules.json",
              test::readFile(test::fixture("rules/valid.json")));
    EXPECT_EQ(Rules::loadBundled(bundle).eventTypes.size(), 9u);
}

TEST(RulesTest, loadBundledFailuresAreFatal) {
    Json withoutCvss = validJson();
    withoutCvss.erase("cvssPoints");
    // Each case leaves the bundle without a decodable rules file: the folder or file is missing, a
    // directory takes the file's place, the JSON is truncated, or the schema is broken. All of
    // them collapse into the same fatal message.
    const fs::path rulesPath = "Korvane_KorvaneCore.bundle/Resources/config/rules.json";
    struct Case {
        const char* name;
        std::function<void(const TempDir&)> setUp;
    };
    const std::vector<Case> cases = {
        {"no config folder", [](const TempDir&) {}},
        {"no rules.json",
         [&](const TempDir& dir) { fs::create_directories(dir.path() / rulesPath.parent_path()); }},
        {"rules.json unreadable",
         [&](const TempDir& dir) { fs::create_directories(dir.path() / rulesPath); }},
        {"not JSON", [&](const TempDir& dir) { dir.write(rulesPath, "{ \"thresholds\": "); }},
        {"missing cvssPoints",
         [&](const TempDir& dir) { dir.write(rulesPath, withoutCvss.dump()); }},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const fs::path bundle = dir.path() / "Korvane_KorvaneCore.bundle";
        // The bundle folder exists in every case, so only the final check below hits the
        // bundle-not-found message.
        fs::create_directories(bundle);
        c.setUp(dir);
        EXPECT_EQ(fatalMessage([&] { Rules::loadBundled(bundle); }), invalidRules) << c.name;
    }

    // A bundle folder that does not exist fails earlier, with a message naming the bundle.
    EXPECT_EQ(fatalMessage([] { Rules::loadBundled("/nonexistent"); }),
              "unable to find bundle named Korvane_KorvaneCore");
}

TEST(RulesTest, floorLevelsAndConditionsAreTypedAtLoad) {
    using Kind = Rules::Condition::Kind;
    struct Case {
        const char* floor;
        Severity level;
    };
    // Floor names match exactly and case-sensitively: "High" becomes high, but "Low" and the
    // unknown "extreme" also fall back to high.
    for (const auto& c : std::vector<Case>{{"low", Severity::low},
                                           {"medium", Severity::medium},
                                           {"critical", Severity::critical},
                                           {"High", Severity::high},
                                           {"Low", Severity::high},
                                           {"extreme", Severity::high}}) {
        Json json = validJson();
        json["floors"][1]["floor"] = c.floor;
        EXPECT_EQ(Rules::fromJson(json).floors[1].floor, c.level) << c.floor;
    }

    Json json = validJson();
    // Strings that match no condition form become Kind::never instead of failing the load. These
    // include a non-numeric count, a space after >=, a wrong capital and the empty string.
    json["floors"][1]["criticalIf"] = {"home_country",
                                       "customer_data",
                                       "outage",
                                       "ransomware",
                                       "kev+unauthRCE",
                                       "kev+unconditional",
                                       "ransomware+home_country",
                                       "records>=2.5e6",
                                       "records>=lots",
                                       "records>= 5",
                                       "Outage",
                                       ""};
    // 2.5e6 is read in exponent form, so recordsAtLeast carries 2,500,000.
    const std::vector<Rules::Condition> expected = {{Kind::homeCountry, 0},
                                                    {Kind::customerData, 0},
                                                    {Kind::outage, 0},
                                                    {Kind::ransomware, 0},
                                                    {Kind::kevAndUnauthRCE, 0},
                                                    {Kind::kevUnconditional, 0},
                                                    {Kind::ransomwareAtHome, 0},
                                                    {Kind::recordsAtLeast, 2.5e6},
                                                    {Kind::never, 0},
                                                    {Kind::never, 0},
                                                    {Kind::never, 0},
                                                    {Kind::never, 0}};
    EXPECT_EQ(Rules::fromJson(json).floors[1].criticalIf, expected);
}

// Negations, the KEV requirement and the breach table came later: files without them load.
TEST(RulesTest, laterOptionalKeysLoadAndDecode) {
    // The fixture has none of these optional keys, so the results show their defaults: no unless
    // list, no KEV requirement, an empty breach table and 15 watchlist points.
    Json json = validJson();
    const Rules old = Rules::fromJson(json);
    EXPECT_FALSE(old.eventTypes[0].unless);
    EXPECT_FALSE(old.floors[0].requireKev);
    EXPECT_TRUE(old.breachScale.rows.empty());
    EXPECT_EQ(old.watchlistPoints, 15);

    // watchlist.points overrides the default of 15, but it must be a number when present.
    json["watchlist"] = {{"points", 7}};
    EXPECT_EQ(Rules::fromJson(json).watchlistPoints, 7);
    json["watchlist"] = {{"points", "many"}};
    EXPECT_THROW(Rules::fromJson(json), DecodeError);
    // Erased so the watchlist error does not mask the checks below.
    json.erase("watchlist");

    json["eventTypes"][0]["unless"] = {"no ransomware"};
    json["floors"][0]["requireKev"] = true;
    json["breachScale"] = {
        {"rows",
         {{{"elsewhere", "low"}, {"home", "medium"}, {"homeConfirmed", "medium"}},
          {{"min", 1e6},
           {"elsewhere", "medium"},
           {"home", "high"},
           {"homeConfirmed", "critical"}}}},
        {"sensitive", {{"elsewhere", "high"}, {"home", "high"}, {"homeConfirmed", "critical"}}},
        {"sensitiveTypes", {"passport"}}};
    const Rules rules = Rules::fromJson(json);
    EXPECT_EQ(rules.eventTypes[0].unless, std::vector<std::string>{"no ransomware"});
    EXPECT_EQ(rules.floors[0].requireKev, true);
    ASSERT_EQ(rules.breachScale.rows.size(), 2u);
    // A breach row without min starts at 0.
    EXPECT_EQ(rules.breachScale.rows[0].min, 0);
    EXPECT_EQ(rules.breachScale.rows[1].min, 1e6);
    EXPECT_EQ(rules.breachScale.rows[1].homeConfirmed, Severity::critical);
    EXPECT_EQ(rules.breachScale.sensitive.elsewhere, Severity::high);
    EXPECT_EQ(rules.breachScale.sensitiveTypes, std::vector<std::string>{"passport"});

    // Once breachScale is present, its sensitive entry is required.
    json["breachScale"].erase("sensitive");
    EXPECT_THROW(Rules::fromJson(json), DecodeError);
}

TEST(RulesTest, everyEventTypeWithAFixedRoleMustBeDefined) {
    // For each id in the fixed-role list, the fixture must contain a type with that id to erase.
    // Its loss throws MissingEventTypeError rather than a plain decode error.
    for (const std::string_view id : EventTypeID::withFixedRoles) {
        Json json = validJson();
        auto& types = json["eventTypes"];
        types.erase(std::find_if(types.begin(), types.end(),
                                 [id](const Json& type) { return type["id"] == id; }));
        const std::string message = "eventTypes has no type \"" + std::string(id) + "\"";
        try {
            Rules::fromJson(json);
            ADD_FAILURE() << id << ": no error";
        } catch (const MissingEventTypeError& error) {
            EXPECT_EQ(error.what(), message);
        }

        TempDir dir;
        dir.write("Korvane_KorvaneCore.bundle/config/rules.json", json.dump());
        const fs::path bundle = dir.path() / "Korvane_KorvaneCore.bundle";
        // Through loadBundled the same failure becomes fatal, with the decoder's message after the
        // common prefix.
        EXPECT_EQ(fatalMessage([&] { Rules::loadBundled(bundle); }), invalidRules + ": " + message);
    }
}

TEST(RulesTest, vocabularyListsReplaceTheBuiltInOnesOneByOne) {
    // The built-in vocabulary's categoryLabel returns an unknown category unchanged, as "bakery"
    // shows.
    const Vocabulary& builtIn = Vocabulary::builtIn();
    EXPECT_EQ(builtIn.placeWords.front().country, "AU");
    EXPECT_EQ(builtIn.categoryLabel("health"), "healthcare");
    EXPECT_EQ(builtIn.categoryLabel("bakery"), "bakery");
    EXPECT_TRUE(builtIn.isAdvisoryAgency("australian cyber security centre (acsc)"));
    EXPECT_FALSE(builtIn.isAdvisoryAgency("acme bank"));

    Json json = validJson();
    // Without a vocabulary key, decoding keeps the built-in lists.
    EXPECT_EQ(Rules::fromJson(json).vocabulary.placeWords, builtIn.placeWords);
    // Only placeWords and advisoryAgencies are given, so those two lists are replaced and the
    // others stay built in.
    json["vocabulary"] = {{"placeWords", {{{"country", "PT"}, {"words", {"lisbon", "porto"}}}}},
                          {"advisoryAgencies", {"cert-eu", ""}}};
    const Vocabulary vocabulary = Rules::fromJson(json).vocabulary;
    EXPECT_EQ(vocabulary.placeWords,
              (std::vector<Vocabulary::PlaceWords>{{"PT", {"lisbon", "porto"}}}));
    EXPECT_TRUE(vocabulary.isAdvisoryAgency("cert-eu"));
    EXPECT_FALSE(vocabulary.isAdvisoryAgency("acme bank")); // the empty entry names nobody
    EXPECT_EQ(vocabulary.customerDataTerms, builtIn.customerDataTerms);
    EXPECT_EQ(vocabulary.categoryLabels, builtIn.categoryLabels);

    struct Case {
        Json vocabulary;
        const char* message;
    };
    // Vocabulary errors carry the vocabulary prefix and the same key-path style as the rest of the
    // schema.
    for (const auto& c : std::vector<Case>{
             {Json::array(), "vocabulary must be a JSON object"},
             {{{"customerDataTerms", "customer"}},
              "vocabulary.customerDataTerms must be a list of strings"},
             {{{"placeWords", {{{"words", {"lisbon"}}}}}},
              "vocabulary.placeWords[0].country is missing"},
             {{{"categoryLabels", {{"bank", 3}}}},
              "vocabulary.categoryLabels.bank must be a string"},
         }) {
        json["vocabulary"] = c.vocabulary;
        try {
            Rules::fromJson(json);
            ADD_FAILURE() << c.message << ": no error";
        } catch (const DecodeError& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
}
