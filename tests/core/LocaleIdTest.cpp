/*
 * Checks LocaleId: fromEnvironment returns the first of its three values that is set and not
 * empty, or empty when none is.
 */
#include "text/LocaleId.hpp"

#include <gtest/gtest.h>

using namespace korvane;

TEST(LocaleIdTest, theEnvironmentIsReadAsTheCLibraryReadsIt) {
    EXPECT_EQ(LocaleId::fromEnvironment("de_DE.UTF-8", "fr_FR", "en_GB"), "de_DE.UTF-8");
    EXPECT_EQ(LocaleId::fromEnvironment("", "fr_FR", "en_GB"), "fr_FR");
    EXPECT_EQ(LocaleId::fromEnvironment(std::nullopt, std::nullopt, "en_GB"), "en_GB");
    EXPECT_EQ(LocaleId::fromEnvironment(std::nullopt, std::nullopt, std::nullopt), "");
}

TEST(LocaleIdTest, posixNamesBecomeIcuIds) {
    // toIcu drops the encoding and @ modifier, and maps empty, C, POSIX and C.UTF-8 to
    // en_US_POSIX.
    EXPECT_EQ(LocaleId::toIcu("en_GB.UTF-8"), "en_GB");
    EXPECT_EQ(LocaleId::toIcu("de_DE@euro"), "de_DE");
    EXPECT_EQ(LocaleId::toIcu("pt_BR"), "pt_BR");
    for (const char* c : {"", "C", "POSIX", "C.UTF-8"}) {
        EXPECT_EQ(LocaleId::toIcu(c), "en_US_POSIX") << c;
    }
}
