/*
 * Checks which cluster key an analysed item gets from its title types, CVEs, KEV flag, entities,
 * products and vendor meta. Vulnerability items key by a vendor word and by whether exploitation
 * is known, named victims and organisations key by their names, and other CVE items key by id.
 * Each case fills an ItemAnalysis and an item's vendor meta, then compares the result with the
 * expected string or no value. The rules' sector weights decide which organisation entity wins.
 */
#include "pipeline/ClusterKey.hpp"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

// All entities built here share the same country and a false flag, so only name and category vary
// between cases.
Entity entity(std::string name, std::string category) {
    return Entity{std::move(name), std::move(category), "XX", false};
}

// Without a vendor, the meta has no vendor key at all rather than an empty one.
RawItem withVendor(std::optional<std::string> vendor) {
    RawItem item;
    item.id = "i";
    if (vendor) {
        item.meta["vendor"] = *vendor;
    }
    return item;
}

} // namespace

TEST(ClusterKeyTest, keyForms) {
    Rules rules;
    // A category missing from the map weighs 0, so the negative weight ranks below it.
    rules.sector = {{"bank", 2}, {"government", 2}, {"tech_vendor", 1}, {"shady", -1}};
    struct Case {
        const char* name;
        std::set<std::string> types;
        std::set<std::string> cves;
        bool kev;
        std::vector<Entity> entities;
        std::set<std::string> products;
        std::optional<std::string> vendor;
        std::optional<std::string> expected;
    };
    // The set orders its ids, so the smallest, CVE-2026-0001, is picked although it is listed
    // second.
    const std::set<std::string> twoCves = {"CVE-2026-0002", "CVE-2026-0001"};
    const Entity acmeVendor = entity("Acme", "tech_vendor");
    // Within the vulnerability family (a critical or high vuln type with a CVE, KEV or exploited
    // zero-day), the key is vulns:, a vendor word, then exploited for KEV or zero-day and vuln
    // otherwise. The vendor word is the first word of the vendor meta, lower-cased. Failing that
    // it comes from the first tech-vendor entity, and failing that from the smallest product; a
    // wordless first tech vendor stops the entity search. Otherwise the smallest CVE in string
    // order is used, so CVE-2026-10000 sorts before CVE-2026-9999.
    const std::vector<Case> cases = {
        {"vendor of critical flaws",
         {"critical_vuln"},
         twoCves,
         false,
         {},
         {},
         "Acme Corporation",
         "vulns:acme:vuln"},
        {"known-exploited",
         {"critical_vuln"},
         twoCves,
         true,
         {},
         {},
         "Acme Corporation",
         "vulns:acme:exploited"},
        {"exploited zero-day without a CVE",
         {"zero_day_exploited"},
         {},
         false,
         {acmeVendor},
         {},
         std::nullopt,
         "vulns:acme:exploited"},
        {"vendor words split at punctuation",
         {"critical_vuln"},
         twoCves,
         false,
         {},
         {},
         "F5, Inc.",
         "vulns:f5:vuln"},
        {"blank vendor: the tech-vendor entity",
         {"critical_vuln"},
         twoCves,
         false,
         {entity("Acme Bank", "bank"), acmeVendor},
         {},
         "  - ",
         "vulns:acme:vuln"},
        {"no vendor or entity: the smallest product",
         {"high_vuln"},
         twoCves,
         false,
         {},
         {"vpn", "exchange"},
         std::nullopt,
         "vulns:exchange:vuln"},
        {"a tech vendor without words ends the entity search",
         {"high_vuln"},
         twoCves,
         false,
         {entity("---", "tech_vendor"), acmeVendor},
         {"vpn"},
         std::nullopt,
         "vulns:vpn:vuln"},
        {"family without vendor: smallest CVE",
         {"critical_vuln"},
         twoCves,
         false,
         {},
         {},
         std::nullopt,
         "cve:CVE-2026-0001"},
        {"family needs a CVE, KEV or zero-day",
         {"high_vuln"},
         {},
         false,
         {entity("Acme Bank", "bank")},
         {},
         "Acme",
         "ent:acme bank"},
        {"outside the family: smallest CVE",
         {"ransomware"},
         twoCves,
         false,
         {},
         {},
         "Acme",
         "cve:CVE-2026-0001"},
        {"plain string order of CVE ids",
         {},
         {"CVE-2026-9999", "CVE-2026-10000"},
         false,
         {},
         {},
         std::nullopt,
         "cve:CVE-2026-10000"},
        {"equal weights: the first entity",
         {"ransomware"},
         {},
         false,
         {entity("Acme Bank", "bank"), entity("Tax Office", "government")},
         {},
         std::nullopt,
         "ent:acme bank"},
        {"unknown category weighs 0 and beats a negative one",
         {"ransomware"},
         {},
         false,
         {entity("Shady Ltd", "shady"), entity("Corner Shop", "retail")},
         {},
         std::nullopt,
         "ent:corner shop"},
        {"tech vendor with types",
         {"b_type", "a_type"},
         {},
         false,
         {entity("Acme Cloud", "tech_vendor")},
         {},
         std::nullopt,
         "ent:acme cloud:a_type"},
        {"tech vendor without types",
         {},
         {},
         false,
         {entity("Acme Cloud", "tech_vendor")},
         {},
         std::nullopt,
         "ent:acme cloud:x"},
        {"nothing to key on", {"ransomware"}, {}, false, {}, {"vpn"}, "Acme", std::nullopt},
    };
    // Each case builds a fresh analysis, so no field carries over between cases.
    for (const auto& c : cases) {
        ItemAnalysis a;
        a.titleTypes = c.types;
        a.cves = c.cves;
        a.kev = c.kev;
        a.titleEntities = c.entities;
        a.productIDs = c.products;
        EXPECT_EQ(ClusterKey::clusterKey(a, withVendor(c.vendor), rules), c.expected) << c.name;
    }
}

TEST(ClusterKeyTest, aNamedVictimKeysWhatNothingElseDoes) {
    Rules rules;
    rules.sector = {{"bank", 2}};
    RawItem claim = withVendor(std::nullopt);
    claim.meta["victim"] = "Murphy Pearson Bradley &Feeney";
    ItemAnalysis a;
    a.titleTypes = {"claim", "ransomware"};
    // A claim with no entity keys on the victim name, lower-cased with punctuation dropped and
    // single blanks between words.
    EXPECT_EQ(ClusterKey::clusterKey(a, claim, rules), "victim:murphy pearson bradley feeney");

    a.titleEntities = {entity("Acme Bank", "bank")}; // a known victim keys as an organisation
    EXPECT_EQ(ClusterKey::clusterKey(a, claim, rules), "ent:acme bank");

    a.titleEntities = {};
    claim.meta["victim"] = " ** ";
    // A victim name with no words gives no key.
    EXPECT_EQ(ClusterKey::clusterKey(a, claim, rules), std::nullopt);
}

TEST(ClusterKeyTest, vendorKeyFallsBackInOrder) {
    ItemAnalysis a;
    // The first word of the vendor meta wins.
    EXPECT_EQ(ClusterKey::vendorKey(a, withVendor("Ivory Networks")), "ivory");
    EXPECT_EQ(ClusterKey::vendorKey(a, withVendor("---")), std::nullopt);
    a.productIDs = {"vpn"};
    // A wordless vendor falls back to the product.
    EXPECT_EQ(ClusterKey::vendorKey(a, withVendor("---")), "vpn");
    a.titleEntities = {entity("Globex Systems", "tech_vendor")};
    // A tech-vendor entity comes before the product when the meta has no vendor.
    EXPECT_EQ(ClusterKey::vendorKey(a, withVendor(std::nullopt)), "globex");
}
