/*
 * Checks that base64 decoding returns the bytes for the standard alphabet, tolerating whitespace
 * anywhere and missing padding. It returns no value for any other alphabet, for text after or
 * excess padding, and for a single leftover character.
 */
#include "text/Base64.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace korvane;

TEST(Base64Test, decodesStandardTextAndRefusesAnythingElse) {
    struct Case {
        const char* name;
        std::string input;
        std::optional<std::string> expected;
    };
    // Empty input decodes to an empty string rather than failing, so no value means only malformed
    // text.
    const std::vector<Case> cases = {
        {"padded", "RXhhbXBsZSA8Yj5BdG9tPC9iPg==", "Example <b>Atom</b>"},
        {"line breaks and blanks anywhere", "\n  RXhh\r\nbXBs ZQ==\n", "Example"},
        {"padding left out", "RXhhbXBsZQ", "Example"},
        {"one byte short of a group", "YWI", "ab"},
        {"empty", "", ""},
        {"bytes beyond ASCII", "/+8=", "\xFF\xEF"},
        {"URL-safe alphabet", "_-8=", std::nullopt},
        {"text after the padding", "YQ==YQ==", std::nullopt},
        {"too much padding", "YWI==", std::nullopt},
        {"a lone sextet", "YWJjZ", std::nullopt},
        {"plain words", "not base64!", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Base64::decode(c.input), c.expected) << c.name;
    }
}
