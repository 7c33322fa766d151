/*
 * Checks Region's country table, its geographic weight for a victim country against the home and
 * watched countries, and how it reads a country out of a locale name, with AU as the fallback.
 */
#include "model/Region.hpp"

#include <gtest/gtest.h>

using namespace korvane;
using GeoWeight = Region::GeoWeight;

// There are 46 codes, ordered by country name rather than by code, so AR comes first and VN last.
// Asking for the name of an unknown code returns the code itself.
TEST(RegionTest, tableHoldsFortySixCountriesSortedByName) {
    EXPECT_EQ(Region::countries().size(), 46u);
    const auto& codes = Region::sortedCodes();
    ASSERT_EQ(codes.size(), 46u);
    EXPECT_EQ(codes.front(), "AR"); // Argentina
    EXPECT_EQ(codes.back(), "VN");  // Vietnam
    EXPECT_EQ(Region::name("NL"), "Netherlands");
    EXPECT_EQ(Region::name("XX"), "XX");
}

TEST(RegionTest, multiplierRules) {
    struct Case {
        const char* name;
        std::optional<std::string> victim;
        std::string home;
        std::vector<std::string> watch;
        GeoWeight expected;
    };
    // A home or watched country weighs 1.4, and a country in the same region as either weighs
    // 1.15. Oceania and Asia count as one region. A missing victim, a distant country, an unknown
    // home, a lower-case code or an unknown victim code all give the empty weight.
    const std::vector<Case> cases = {
        {"no victim country", std::nullopt, "AU", {}, {}},
        {"home", "AU", "AU", {}, {"home country", 1.4}},
        {"watched", "GB", "AU", {"GB"}, {"watched country", 1.4}},
        {"Oceania and Asia are one neighbourhood", "JP", "AU", {}, {"same region", 1.15}},
        {"neighbourhood of a watched country", "FR", "AU", {"GB"}, {"same region", 1.15}},
        {"far away", "BR", "AU", {"GB"}, {}},
        {"unknown home", "US", "XX", {}, {}},
        {"lower-case victim is unknown", "au", "AU", {}, {}},
        {"unknown victim", "ZZ", "AU", {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Region::multiplier(c.victim, c.home, c.watch), c.expected) << c.name;
    }
}

TEST(RegionTest, countryOfLocale) {
    // The country comes after the underscore and before any encoding suffix. A numeric region, no
    // region, an extra variant part, or a two-letter region missing from the table all fall back
    // to AU.
    EXPECT_EQ(Region::countryOfLocale("pt_BR"), "BR");
    EXPECT_EQ(Region::countryOfLocale("en_GB.UTF-8"), "GB");
    EXPECT_EQ(Region::countryOfLocale("es_419"), "AU");
    EXPECT_EQ(Region::countryOfLocale("fr"), "AU");
    EXPECT_EQ(Region::countryOfLocale("en_US_POSIX"), "AU");
    EXPECT_EQ(Region::countryOfLocale("is_IS"), "AU");
}
