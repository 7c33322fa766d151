/*
 * Checks that RemoteJson::parse keeps a document whose strings hold invalid UTF-8 by replacing
 * each bad byte with U+FFFD, while still throwing on input that is not JSON.
 */
#include "ingestion/sources/RemoteJson.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace korvane;

TEST(RemoteJsonTest, invalidUtf8InStringsIsReplacedAndTheDocumentKept) {
    struct Case {
        const char* name;
        std::string body;
        std::string expectedTitle;
    };
    // One replacement is made per invalid unit: a lone Latin-1 byte gives one, a cut three-byte
    // sequence gives one, and an encoded surrogate gives three, one for each of its bytes.
    const std::vector<Case> cases = {
        {"valid", R"({"title": "Caf\u00e9"})", "Caf\u00E9"},
        {"Latin-1 byte", "{\"title\": \"Caf\xE9 breach\"}", "Caf\uFFFD breach"},
        {"cut sequence", "{\"title\": \"a\xE2\x80\"}", "a\uFFFD"},
        {"surrogate bytes", "{\"title\": \"\xED\xA0\x80\"}", "\uFFFD\uFFFD\uFFFD"},
    };
    for (const auto& c : cases) {
        const Json document = RemoteJson::parse(c.body);
        const std::string* title = RemoteJson::string(document, "title");
        ASSERT_NE(title, nullptr) << c.name;
        EXPECT_EQ(*title, c.expectedTitle) << c.name;
    }
    // A bad byte outside a string leaves a document that is not JSON.
    EXPECT_THROW(RemoteJson::parse("{\"a\": 1\xFF}"), std::exception);
    EXPECT_THROW(RemoteJson::parse("<html>"), std::exception);
}
