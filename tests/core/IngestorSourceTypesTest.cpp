/*
 * Checks how Ingestor turns source-list entries into sources, and how a full scan adds scores to
 * fixed-source items. Entries are parsed from JSON text and built with makeSource, and the shipped
 * list in KORVANE_SOURCE_BUNDLE is built whole. The scan test writes its own list into a temporary
 * bundle whose endpoints point at a test server that answers each path with canned JSON.
 */
#include "ingestion/Ingestor.hpp"

#include "SourceTestSupport.hpp"

#include <algorithm>
#include <filesystem>

using namespace korvane;
using korvane::test::TempDir;

namespace {

// Parses the entry text and builds it with the given endpoints; a null result means the entry was
// rejected.
std::unique_ptr<FeedSource> make(const char* entry, const Endpoints& endpoints = {}) {
    return Ingestor::makeSource(Ingestor::Entry::fromJson(Json::parse(entry)), {}, endpoints);
}

} // namespace

TEST(IngestorSourceTypesTest, fixedSourcesKeepTheirIdentityWhateverTheEntrySays) {
    Endpoints endpoints;
    endpoints.ransomwareTrackerName = "Leak Tracker";
    struct Case {
        const char* entry;
        std::string id;
        std::string name;
        SourceTier tier;
    };
    // The fixed types ignore the entry's id, name and tier, so nvd stays official despite "tier":
    // "social", and the ransomware tracker takes its display name from the endpoints. A bluesky
    // entry keeps the entry's own id and name.
    const std::vector<Case> cases = {
        {R"({"id": "a", "name": "A", "type": "cisakev"})", "cisa-kev", "CISA KEV",
         SourceTier::official},
        {R"({"id": "a", "name": "A", "type": "nvd", "tier": "social"})", "nvd-critical",
         "NVD Critical CVEs", SourceTier::official},
        {R"({"id": "a", "name": "A", "type": "hibp"})", "hibp", "Have I Been Pwned",
         SourceTier::press},
        {R"({"id": "a", "name": "A", "type": "ransomwarelive"})", "ransomware-live", "Leak Tracker",
         SourceTier::social},
        {R"json({"id": "bsky-a", "name": "A (Bluesky)", "type": "bluesky", "handle": "a.example"})json",
         "bsky-a", "A (Bluesky)", SourceTier::social},
    };
    for (const auto& c : cases) {
        const auto source = make(c.entry, endpoints);
        ASSERT_NE(source, nullptr) << c.entry;
        EXPECT_EQ(source->id(), c.id);
        EXPECT_EQ(source->name(), c.name);
        EXPECT_EQ(source->tier(), c.tier) << c.entry;
    }
    // A bluesky entry needs a handle; a missing or null one gives no source.
    EXPECT_EQ(make(R"({"id": "a", "name": "A", "type": "bluesky"})"), nullptr);
    EXPECT_EQ(make(R"({"id": "a", "name": "A", "type": "bluesky", "handle": null})"), nullptr);
    // Type names match exactly, so upper case is rejected.
    EXPECT_EQ(make(R"({"id": "a", "name": "A", "type": "CISAKEV"})"), nullptr);
}

TEST(IngestorSourceTypesTest, theShippedSourceListBuildsEveryEntry) {
    const std::filesystem::path bundle = KORVANE_SOURCE_BUNDLE;
    const Json shipped =
        Json::parse(test::readFile(bundle / "Resources" / "config" / "sources.json"));
    const auto config = Ingestor::loadConfig(bundle);
    ASSERT_TRUE(config);
    EXPECT_EQ(config->endpoints, Endpoints()); // the shipped origins are the built-in ones

    const auto sources = Ingestor::defaultSources(Settings(), bundle);
    // There is one built source per shipped entry, in the same order, so default settings drop
    // nothing and index i pairs each source with its entry.
    ASSERT_EQ(sources.size(), shipped.at("sources").size());
    std::set<std::string> types;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const Json& entry = shipped["sources"][i];
        types.insert(entry.at("type").get<std::string>());
        // The fixed entries carry their source's own id, so disabling by entry id matches.
        EXPECT_EQ(sources[i]->id(), entry.at("id").get<std::string>());
    }
    // Pins that the shipped list uses each of these eight types.
    EXPECT_EQ(types, (std::set<std::string>{"cisakev", "nvd", "hibp", "ransomwarelive", "rss",
                                            "googlenews", "bluesky", "mastodon"}));
}

// A scan reads the fixed sources, EPSS and SSVC from the endpoints of the bundle's source list.
class IngestorScanTest : public test::SourceTest {
protected:
    TempDir folder;
    std::filesystem::path bundle = folder.path() / "Korvane_KorvaneCore.bundle";
};

TEST_F(IngestorScanTest, scoresAreLookedUpUpperCasedAtTheConfiguredService) {
    folder.write("Korvane_KorvaneCore.bundle/Resources/config/sources.json",
                 R"({"publisherAllowlist": [],
                     "sources": [{"id": "kev", "name": "KEV", "type": "cisakev"}],
                     "endpoints": {"cisa": ")" +
                     server.origin() + R"(", "epss": ")" + server.origin() + R"(", "ssvc": ")" +
                     server.url("/api/cve") + R"("}})");
    // Only the second CVE has an SSVC record; its option values are read in order and joined with
    // commas.
    answer("/api/cve/CVE-2026-1002", R"({"containers": {"adp": [{
        "providerMetadata": {"shortName": "CISA-ADP"}, "metrics": [{"other": {"type": "ssvc",
        "content": {"options": [{"Exploitation": "active"}, {"Automatable": "no"},
                                {"Technical Impact": "total"}]}}}]}]}})");
    // The first CVE is written in lower case, so both the EPSS query and the row match depend on
    // upper-casing it.
    answer("/sites/default/files/feeds/known_exploited_vulnerabilities.json",
           R"({"vulnerabilities": [
               {"cveID": "cve-2026-1001", "dateAdded": "2026-07-20"},
               {"cveID": "CVE-2026-1002", "dateAdded": "2026-07-21"}]})");
    answer("/data/v1/epss", R"({"status": "OK", "data": [
               {"cve": "CVE-2026-1001", "epss": "0.973120000", "percentile": "0.999000000"}]})");

    const ScanResult result = Ingestor::scan(Settings(), bundle, {}, clock);
    ASSERT_EQ(result.statuses.size(), 1u);
    // The only source is the KEV entry, reported under its fixed id rather than "kev".
    EXPECT_EQ(result.statuses[0].id, "cisa-kev");
    EXPECT_EQ(result.statuses[0].itemCount, 2);
    ASSERT_EQ(result.items.size(), 2u);
    // The EPSS text "0.973120000" is kept to four decimals; the second CVE has no EPSS row and so
    // gets no epss key.
    EXPECT_EQ(result.items[0].meta.at("epss"), "0.9731");
    EXPECT_FALSE(result.items[1].meta.contains("epss"));
    // Both CVEs go in one EPSS request, upper-cased and comma separated.
    const auto asked = requests();
    EXPECT_NE(
        std::find(asked.begin(), asked.end(), "/data/v1/epss?cve=CVE-2026-1001,CVE-2026-1002"),
        asked.end());
    // Only the second CVE has a record at the record API.
    EXPECT_EQ(result.items[1].meta.at("ssvc"), "active,no,total");
    EXPECT_FALSE(result.items[0].meta.contains("ssvc"));
}
