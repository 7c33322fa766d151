/*
 * Checks that Keywords::mentionsSecurity matches security words in any case and anywhere, even
 * inside a web address or after invalid UTF-8 bytes, while "zero day" and "CVE 2025" without their
 * hyphens, ordinary text and empty text do not match.
 */
#include "fetch/Keywords.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace korvane;

TEST(KeywordsTest, findsSecurityWordsInAnyCaseAnywhere) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"Ransomware gang hits hospital", true},
        {"Patch for CVE-2025-1234 is out", true},
        {"patch for cve-2025-1234", true},
        {"A 0-day in the wild", true},
        {"Data LEAKED online", true},
        {"Systems compromised overnight", true},
        {"Nationwide OUTAGE", true},
        {"#infosec: https://example.org/hacker-news", true},
        {"\xFF invalid bytes before a breach", true},
        {"Lovely weather for a picnic", false},
        {"zero day without the hyphen", false},
        {"CVE 2025 without the hyphen", false},
        {"", false},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(Keywords::mentionsSecurity(text), expected) << text;
    }
}
