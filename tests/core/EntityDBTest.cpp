/*
 * Checks how EntityDB finds known entities in free text and how it loads their definitions from a
 * bundle's Resources/entities folder. Each definition has a name, plain aliases that match in any
 * case, and case-sensitive aliases. The tests build small databases, feed texts through match()
 * and matchPositions(), and compare the entity names returned. Results are expected once per
 * entity and in the order entities were added, whatever order the text mentions them in.
 */
#include "resources/EntityDB.hpp"

#include "TestSupport.hpp"

#include <gtest/gtest.h>

using namespace korvane;
using korvane::test::TempDir;
namespace fs = std::filesystem;

namespace {

// Only the name and the two alias lists vary between cases, so every entity gets the same
// category, country and flag. The first list holds plain aliases and the second case-sensitive
// ones, as the cases below show.
EntityDB::Definition define(const std::string& name, std::vector<std::string> aliases = {},
                            std::vector<std::string> csAliases = {}) {
    return {Entity{name, "bank", "AU", false}, std::move(aliases), std::move(csAliases)};
}

// Reducing matches to names makes a failing EXPECT_EQ print readable lists and still checks their
// order.
std::vector<std::string> names(const std::vector<Entity>& entities) {
    std::vector<std::string> result;
    for (const auto& entity : entities) {
        result.push_back(entity.name);
    }
    return result;
}

} // namespace

TEST(EntityDBTest, indexingRulesDecideWhatMatches) {
    const EntityDB db({
        define("Apple"),
        define("Acme Bank"),
        define("IBM"),
        define("International Business Machines", {}, {"IBM"}),
        define("Medibank"),
        define("AT&T Inc", {"AT&T"}),
        define("Orange Telecom"),
        define("Initech", {"Initrode Systems"}, {"iTech"}),
    });
    struct Case {
        const char* text;
        std::vector<std::string> expected;
    };
    // Each row pairs a text with the names match() must return. "IBM hit" yields only the entity
    // whose case-sensitive alias is IBM, not the entity named IBM, while "ibm hit" yields nothing.
    // The alias AT&T is found in both "at t" and "AT-T", so the ampersand and the hyphen act as
    // word breaks. "apple pie recipe" finds nothing, yet "MEDIBANK" and "orange telecom" do.
    const std::vector<Case> cases = {
        {"Apple patches", {"Apple"}},
        {"apple pie recipe", {}},
        {"ACME bank hit", {"Acme Bank"}},
        {"attack on acme", {}}, // the phrase runs past the end of the text
        {"IBM hit", {"International Business Machines"}},
        {"ibm hit", {}},
        {"MEDIBANK breach", {"Medibank"}},
        {"outage at t mobile", {"AT&T Inc"}},
        {"AT-T outage", {"AT&T Inc"}},
        {"orange telecom down", {"Orange Telecom"}},
        {"initrode systems and ITECH", {"Initech"}},
        {"iTech", {"Initech"}},
    };
    // Streaming the text into the failure message shows which row failed.
    for (const auto& c : cases) {
        EXPECT_EQ(names(db.match(c.text)), c.expected) << c.text;
    }
}

// ASCII text is read in place, other text through its tokens: both find the same entities.
TEST(EntityDBTest, asciiAndOtherTextMatchAlike) {
    const EntityDB db({
        define("Acme Bank"),
        define("Eleven Word Name", {"one two three four five six seven eight nine ten eleven"}),
        define("Globex Corp", {}, {"GloBex Holdings Group"}),
        define("Société Générale"),
        define("Acme Bank Holdings"),
    });
    struct Case {
        const char* text;
        std::vector<std::string> expected;
    };
    // Rows cover an entity whose name lies inside another's (both are reported), an eleven-word
    // alias that must match whole and unchanged, and a case-sensitive alias that fails on any
    // change of case. An accented name is not found through its unaccented spelling.
    const std::vector<Case> cases = {
        {"acme BANK and Acme Bank holdings", {"Acme Bank", "Acme Bank Holdings"}},
        {"One two three four five six seven eight nine ten eleven!", {"Eleven Word Name"}},
        {"one two three four five six seven eight nine ten", {}},
        {"one two three four five six seven eight nine ten twelve", {}},
        {"GloBex Holdings Group", {"Globex Corp"}},
        {"globex holdings group", {}},
        {"GloBex Holdings group", {}},
        {"societe generale", {}},
        {"acme", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(names(db.match(c.text)), c.expected) << c.text;
        // A word beyond ASCII at the end takes the other path without adding an entity.
        EXPECT_EQ(names(db.match(std::string(c.text) + " \u00e9t\u00e9")), c.expected) << c.text;
    }
    // Capital accented letters still find the mixed-case accented name, so case is ignored beyond
    // ASCII too.
    EXPECT_EQ(names(db.match("SOCIÉTÉ GÉNÉRALE")), (std::vector<std::string>{"Société Générale"}));
    // The positions are entity indices in load order, not offsets in the text. Acme Bank is entity
    // 0 and Acme Bank Holdings is entity 4, and neither 4 nor any other value in the list is where
    // a match starts in the text.
    EXPECT_EQ(db.matchPositions("Acme Bank Holdings, acme bank"), (std::vector<size_t>{0, 4}));
}

TEST(EntityDBTest, matchesComeOnceEachInLoadOrder) {
    EntityDB db;
    db.add({"Acme Bank", "bank", "AU", false}, {}, {});
    db.add({"Medibank", "health", "AU", true}, {"MyMedi"}, {});
    EXPECT_EQ(db.count(), 2u);
    // Medibank is named twice and once more through its alias, yet appears once, and the list
    // follows add order, not text order.
    EXPECT_EQ(names(db.match("Medibank, then Acme Bank, then MyMedi and medibank again")),
              (std::vector<std::string>{"Acme Bank", "Medibank"}));
    // A match returns the whole entity, found here through a lowercase spelling of its alias.
    EXPECT_EQ(db.match("mymedi")[0], (Entity{"Medibank", "health", "AU", true}));
    EXPECT_TRUE(db.match("").empty());
}

TEST(EntityDBTest, loadBundledSkipsBadFilesAndKeepsFileOrder) {
    TempDir dir;
    const fs::path bundle = dir.path() / "Korvane_KorvaneCore.bundle";
    const fs::path folder = "Korvane_KorvaneCore.bundle/Resources/entities";
    // The files are written out of name order. The expected list puts a_banks before b_vendors, so
    // loading follows file names, not the order they were created.
    dir.write(folder / "b_vendors.json", R"({"category": "tech_vendor", "country": "XX",
        "entities": [{"name": "Initech", "ai": true, "csAliases": ["ITC"]}]})");
    dir.write(folder / "a_banks.json", R"({"category": "bank", "country": "AU", "note": "x",
        "entities": [{"name": "Acme Bank", "aliases": ["Acme Group"], "csAliases": null}]})");
    dir.write(folder / "c_empty.json", R"({"category": "bank", "country": "NZ", "entities": []})");
    dir.write(folder / "d_not_json.json", "{ not json");
    // The first entity is fine, the second is not: the whole file is skipped.
    dir.write(folder / "e_bad_alias.json", R"({"category": "bank", "country": "GB",
        "entities": [{"name": "Good Bank"}, {"name": "Bad Bank", "aliases": "Bad"}]})");
    dir.write(folder / "f_no_country.json", R"({"category": "bank", "entities": [{"name": "X"}]})");
    // Only a_banks and b_vendors load. c_empty adds nothing, d_not_json does not parse,
    // e_bad_alias gives a string where an alias list is needed, and f_no_country has no country. A
    // null csAliases and an unknown "note" key are accepted. Each entity takes its file's category
    // and country, and "ai" sets the entity's flag.
    const EntityDB db = EntityDB::loadBundled(bundle);
    EXPECT_EQ(db.entities(), (std::vector<Entity>{{"Acme Bank", "bank", "AU", false},
                                                  {"Initech", "tech_vendor", "XX", true}}));
    // Initech's case-sensitive alias ITC and Acme Bank's plain alias both match, and the results
    // come in load order.
    EXPECT_EQ(names(db.match("ITC and the Acme Group")),
              (std::vector<std::string>{"Acme Bank", "Initech"}));
}

TEST(EntityDBTest, loadBundledWithoutEntitiesIsEmpty) {
    TempDir dir;
    dir.write("Korvane_KorvaneCore.bundle/Resources/config/rules.json", "{}");
    // A bundle with no entities folder loads as an empty database instead of failing.
    EXPECT_EQ(EntityDB::loadBundled(dir.path() / "Korvane_KorvaneCore.bundle").count(), 0u);
}
