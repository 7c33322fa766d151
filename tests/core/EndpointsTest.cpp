/*
 * Checks that Endpoints::fromConfig reads service base addresses from a config document's
 * "endpoints" object and falls back to built-in defaults. Each origin entry is kept only if it is
 * an http or https origin: scheme and host are lower-cased and a trailing slash is dropped. Paths,
 * queries, fragments, user parts, other schemes and non-strings are rejected entry by entry. The
 * ssvc entry may carry a path, mastodonScheme must be http or https, and a top-level non-empty
 * string replaces the tracker name.
 */
#include "fetch/Endpoints.hpp"

#include <gtest/gtest.h>

using namespace korvane;

TEST(EndpointsTest, defaultsAreHttpsOrigins) {
    // A document with no "endpoints" key gives exactly Endpoints(), so comparing with Endpoints()
    // elsewhere means nothing was taken.
    const Endpoints endpoints = Endpoints::fromConfig(Json::parse(R"({"sources": []})"));
    EXPECT_EQ(endpoints, Endpoints());
    EXPECT_EQ(endpoints.nvd, "https://services.nvd.nist.gov");
    EXPECT_EQ(endpoints.mastodonScheme, "https");
    EXPECT_EQ(endpoints.ransomwareTrackerName, "ransomware.live");
}

TEST(EndpointsTest, eachEntryIsTakenOnlyWhenItIsAnHttpOrigin) {
    struct Case {
        const char* name;
        const char* config;
        // A pointer to the field each case checks, so one loop covers every field. expected is
        // either the normalized value or that field's default.
        std::string Endpoints::*field;
        std::string expected;
    };
    const Endpoints defaults;
    const std::vector<Case> cases = {
        {"origin with port", R"({"endpoints": {"nvd": "http://127.0.0.1:8080"}})", &Endpoints::nvd,
         "http://127.0.0.1:8080"},
        {"trailing slash", R"({"endpoints": {"cisa": "https://mirror.example/"}})",
         &Endpoints::cisa, "https://mirror.example"},
        {"scheme and host case", R"({"endpoints": {"epss": "HTTP://127.0.0.1:9"}})",
         &Endpoints::epss, "http://127.0.0.1:9"},
        {"path", R"({"endpoints": {"hibp": "https://h.example/api"}})", &Endpoints::hibp,
         defaults.hibp},
        {"query", R"({"endpoints": {"bluesky": "https://b.example?x=1"}})", &Endpoints::bluesky,
         defaults.bluesky},
        {"fragment", R"({"endpoints": {"googleNews": "https://g.example#f"}})",
         &Endpoints::googleNews, defaults.googleNews},
        {"user", R"({"endpoints": {"ransomware": "https://me@r.example"}})", &Endpoints::ransomware,
         defaults.ransomware},
        {"other scheme", R"({"endpoints": {"nvdSite": "ftp://n.example"}})", &Endpoints::nvdSite,
         defaults.nvdSite},
        {"not a URL", R"({"endpoints": {"hibpSite": "h.example"}})", &Endpoints::hibpSite,
         defaults.hibpSite},
        {"not a string", R"({"endpoints": {"blueskySite": 42}})", &Endpoints::blueskySite,
         defaults.blueskySite},
        {"a bad entry spares the good ones",
         R"({"endpoints": {"nvd": 1, "ransomwareSite": "http://127.0.0.1:1"}})",
         &Endpoints::ransomwareSite, "http://127.0.0.1:1"},
        {"endpoints not an object", R"({"endpoints": ["http://127.0.0.1:1"]})", &Endpoints::cisa,
         defaults.cisa},
        {"mastodon over http", R"({"endpoints": {"mastodonScheme": "http"}})",
         &Endpoints::mastodonScheme, "http"},
        {"mastodon scheme other", R"({"endpoints": {"mastodonScheme": "gopher"}})",
         &Endpoints::mastodonScheme, "https"},
        {"record API with a path", R"({"endpoints": {"ssvc": "http://127.0.0.1:9/api/cve/"}})",
         &Endpoints::ssvc, "http://127.0.0.1:9/api/cve"},
        {"record API at an origin", R"({"endpoints": {"ssvc": "https://r.example"}})",
         &Endpoints::ssvc, "https://r.example"},
        {"record API with a query", R"({"endpoints": {"ssvc": "https://r.example/api?cve="}})",
         &Endpoints::ssvc, defaults.ssvc},
        {"record API with a user", R"({"endpoints": {"ssvc": "https://me@r.example/api"}})",
         &Endpoints::ssvc, defaults.ssvc},
        {"tracker name", R"({"ransomwareTrackerName": "Leak Watch"})",
         &Endpoints::ransomwareTrackerName, "Leak Watch"},
        {"tracker name empty", R"({"ransomwareTrackerName": ""})",
         &Endpoints::ransomwareTrackerName, "ransomware.live"},
        {"tracker name not a string", R"({"ransomwareTrackerName": 7})",
         &Endpoints::ransomwareTrackerName, "ransomware.live"},
    };
    for (const auto& c : cases) {
        const Endpoints endpoints = Endpoints::fromConfig(Json::parse(c.config));
        // Each case parses its own config, so every field it does not set keeps its default. The
        // case name is printed on failure.
        EXPECT_EQ(endpoints.*c.field, c.expected) << c.name;
    }
}

TEST(EndpointsTest, unknownNamesAndOtherDocumentsLeaveTheDefaults) {
    // An unknown key such as "nvdd" is ignored, and a document that is an array instead of an
    // object yields the defaults.
    EXPECT_EQ(Endpoints::fromConfig(Json::parse(R"({"endpoints": {"nvdd": "http://x.example"}})")),
              Endpoints());
    EXPECT_EQ(Endpoints::fromConfig(Json::parse("[1, 2]")), Endpoints());
}
