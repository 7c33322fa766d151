#include "forward/TargetAddress.hpp"

#include <gtest/gtest.h>

using namespace korvane;

TEST(TargetAddressTest, onlyWebAddressesWithAHostCanBeTargets) {
    for (const char* accepted :
         {"https://ntfy.sh/alerts", "http://127.0.0.1:8080/hook", "https://[::1]/x"}) {
        EXPECT_EQ(TargetAddress::problem(accepted), std::nullopt) << accepted;
    }
    EXPECT_EQ(TargetAddress::problem("ftp://files.example/x"), "Not an http or https address");
    EXPECT_EQ(TargetAddress::problem("ntfy.sh/alerts"), "Not an http or https address");
    EXPECT_EQ(TargetAddress::problem("https://"), "Not an http or https address");
}

TEST(TargetAddressTest, theKindFollowsTheServicesOwnAddresses) {
    const std::vector<std::pair<const char*, ForwardKind>> cases = {
        {"https://hooks.slack.com/services/T000/B000/XXXX", ForwardKind::slack},
        {"https://discord.com/api/webhooks/123/abc", ForwardKind::discord},
        {"https://discordapp.com/api/webhooks/123/abc", ForwardKind::discord},
        {"https://discord.com/channels/1/2", ForwardKind::webhook},
        {"https://ntfy.sh/alerts", ForwardKind::ntfy},
        {"https://ntfy.example.org/alerts", ForwardKind::ntfy},
        {"https://push.example.org/alerts", ForwardKind::webhook},
        {"not a url", ForwardKind::webhook},
    };
    for (const auto& [url, kind] : cases) {
        EXPECT_EQ(TargetAddress::detectKind(url), kind) << url;
    }
}

TEST(TargetAddressTest, maskingHidesTopicsTokensPasswordsAndQueries) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"https://ntfy.sh/korvane-alerts-8f3k2", "https://ntfy.sh/kor…"},
        {"https://hooks.slack.com/services/T0ABC/B0DEF/s3cr3tT0k3n",
         "https://hooks.slack.com/services/T0A…/B0D…/s3c…"},
        {"https://discord.com/api/webhooks/1234567/tokentoken",
         "https://discord.com/api/webhooks/123…/tok…"},
        {"https://user:pass@push.example:8443/a?auth=tk#frag", "https://***@push.example:8443/…?…"},
        {"http://127.0.0.1:9000/", "http://127.0.0.1:9000/"},
        {"https://x.example/é-topic", "https://x.example/é-…"},
        {"nonsense", "(not a valid address)"},
    };
    for (const auto& [url, shown] : cases) {
        EXPECT_EQ(TargetAddress::masked(url), shown) << url;
    }
}
