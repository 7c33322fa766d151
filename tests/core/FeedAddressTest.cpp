/*
 * Checks FeedAddress::accepted against a table. Each case gives the typed text and either the
 * exact address expected back or nullopt for a refusal.
 */
#include "present/FeedAddress.hpp"

#include <gtest/gtest.h>

using namespace korvane;

TEST(FeedAddressTest, onlyHttpAndHttpsAddressesWithAHostAreAccepted) {
    struct Case {
        const char* typed;
        std::optional<std::string> accepted;
    };
    // Surrounding spaces and tabs are trimmed. An uppercase scheme, an unknown scheme, a missing
    // scheme, a space in the host, a single slash after the colon or a scheme with no host are
    // each refused.
    const Case cases[] = {
        {"  https://feeds.example/a.xml\t", "https://feeds.example/a.xml"},
        {"http://feeds.example/b", "http://feeds.example/b"},
        {"https://127.0.0.1:8080/feed?x=1", "https://127.0.0.1:8080/feed?x=1"},
        {"ftp://feeds.example/c.xml", std::nullopt},
        {"feeds.example/d.xml", std::nullopt},
        {"HTTPS://feeds.example/e", std::nullopt},
        {"https://feeds example/f", std::nullopt},
        {"httpx://feeds.example/g", std::nullopt},
        {"https://", std::nullopt},
        {"http:/feeds.example/h", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FeedAddress::accepted(c.typed), c.accepted) << c.typed;
    }
}
