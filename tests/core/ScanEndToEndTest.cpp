// A whole scan of all eight source types against the loopback server, with real documents, then
// the pipeline with the shipped rules and entities.
#include "ingestion/Ingestor.hpp"
#include "pipeline/Pipeline.hpp"
#include "resources/EntityDB.hpp"
#include "resources/Rules.hpp"
#include "text/DateParsing.hpp"

#include "SourceTestSupport.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <regex>
#include <set>

using namespace korvane;
using namespace std::chrono;
using korvane::test::TempDir;

namespace {

// The documents come from different years; each is replayed as if its reference day were
// yesterday, by moving its dates by whole days.
const TimePoint scanTime = utcTime(2026, 7, 23, 12);
// Every document is moved so that its own reference day lands on this day, the day before
// scanTime. floor<days> turns the time point into its UTC day first.
const sys_days yesterday = floor<days>(scanTime) - days{1};

// The number of whole days to add to a date so that the given day becomes yesterday. It is
// positive for any document older than the scan.
days shiftFrom(int year, unsigned month, unsigned day) {
    return yesterday - sys_days(std::chrono::year{year} / month / day);
}

// Moves the "yyyy-MM-dd" start of every string under one of keys, keeping the rest.
void shiftDates(Json& value, const std::set<std::string>& keys, days shift) {
    // Arrays and objects are walked to any depth, so matching keys in nested records are reached.
    // Any other value ends the recursion.
    if (value.is_array()) {
        for (Json& element : value) {
            shiftDates(element, keys, shift);
        }
        return;
    }
    if (!value.is_object()) {
        return;
    }
    for (auto& [key, member] : value.items()) {
        // A listed key whose value is not a string is searched further. An unlisted string
        // recurses and stops at once at the type checks.
        if (!member.is_string() || !keys.contains(key)) {
            shiftDates(member, keys, shift);
            continue;
        }
        const std::string text = member;
        int y = 0;
        unsigned m = 0, d = 0;
        // A value shorter than ten characters, or one that does not start with three numbers in
        // year-month-day form, is kept unchanged.
        if (text.size() < 10 || std::sscanf(text.c_str(), "%4d-%2u-%2u", &y, &m, &d) != 3) {
            continue;
        }
        // Adding days through sys_days rolls over month and year ends. The result is then rebuilt
        // with zero padding.
        const year_month_day moved(sys_days(std::chrono::year{y} / m / d) + shift);
        char head[32];
        std::snprintf(head, sizeof head, "%04d-%02u-%02u", int(moved.year()),
                      unsigned(moved.month()), unsigned(moved.day()));
        // Only the first ten characters are replaced, so any time and zone suffix that follows
        // stays as it was.
        member = head + text.substr(10);
    }
}

// The same for the pubDate elements of an RSS document, written back in RFC 822 form in UTC.
std::string shiftPubDates(const std::string& xml, days shift) {
    // Group 1 is the text between the tags. The pattern stops at the first '<', so a pubDate that
    // holds markup is not matched and stays untouched.
    static const std::regex pubDate("<pubDate>([^<]*)</pubDate>");
    std::string out;
    auto last = xml.cbegin();
    for (std::sregex_iterator it(xml.begin(), xml.end(), pubDate), end; it != end; ++it) {
        // Copies the unmatched text between the previous match and this one. last then points past
        // this match, ready for the next gap and for the tail after the loop.
        out.append(last, (*it)[0].first);
        last = (*it)[0].second;
        const auto date = DateParsing::parse((*it)[1].str());
        // A date that DateParsing cannot read is written back exactly as it was.
        if (!date) {
            out += (*it)[0].str();
            continue;
        }
        // Sub-second precision is dropped so that hh_mm_ss yields whole seconds. The moved time is
        // then split at UTC midnight into a day and a time of day.
        const auto moved = floor<seconds>(*date + shift);
        const auto day = floor<days>(moved);
        const year_month_day ymd(day);
        const hh_mm_ss time(moved - day);
        // c_encoding numbers Sunday as 0, which is why this table starts with Sun.
        static const char* weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
        static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        char text[64];
        // Writes the RFC 822 form with a +0000 zone, because the moved time is in UTC whatever
        // zone the original used.
        std::snprintf(text, sizeof text, "<pubDate>%s, %02u %s %04d %02d:%02d:%02d +0000</pubDate>",
                      weekdays[weekday(day).c_encoding()], unsigned(ymd.day()),
                      months[unsigned(ymd.month()) - 1], int(ymd.year()), int(time.hours().count()),
                      int(time.minutes().count()), int(time.seconds().count()));
        out += text;
    }
    out.append(last, xml.cend());
    return out;
}

std::string corpus(const std::string& name) {
    return test::readFile(*test::corpusFile(name));
}

class ScanEndToEndTest : public test::SourceTest {
protected:
    TempDir folder;
    // The bundle copy lives inside the temporary folder, so each test has its own rules, entities
    // and source list.
    std::filesystem::path bundle = folder.path() / "Korvane_KorvaneCore.bundle";

    // The shipped rules and entities, and a source list with one entry of every type whose
    // services all live on the loopback server.
    void writeBundle() {
        // The shipped bundle is copied first so that only sources.json differs from it.
        std::filesystem::copy(KORVANE_SOURCE_BUNDLE, bundle,
                              std::filesystem::copy_options::recursive);
        Json sources = Json::parse(test::readFile(bundle / "Resources/config/sources.json"));
        Json endpoints = Json::object();
        for (const char* name : {"cisa", "nvd", "nvdSite", "epss", "hibp", "hibpSite", "ransomware",
                                 "ransomwareSite", "googleNews", "bluesky", "blueskySite"}) {
            endpoints[name] = server.origin();
        }
        endpoints["mastodonScheme"] = "http";
        endpoints["ssvc"] = server.url("/api/cve"); // no records: every lookup is a 404
        sources["endpoints"] = endpoints;
        const std::string instance = server.origin().substr(std::string("http://").size());
        // One source per type, eight in all. The RSS feed URL and the Mastodon instance are
        // spliced in between the pieces of the raw string.
        sources["sources"] = Json::parse(R"json([
            {"id": "cisa-kev", "name": "CISA KEV", "type": "cisakev"},
            {"id": "nvd-critical", "name": "NVD Critical CVEs", "type": "nvd"},
            {"id": "hibp", "name": "Have I Been Pwned", "type": "hibp"},
            {"id": "ransomware-live", "name": "ransomware.live", "type": "ransomwarelive"},
            {"id": "bsky-status", "name": "Bluesky status (Bluesky)", "type": "bluesky",
             "handle": "bsky.app"
    }
    , {"id": "bleepingcomputer", "name": "BleepingComputer", "type": "rss",
             "url": ")json" + server.url("/feed/") +
                                         R"json("},
            {"id": "gnews-topstories", "name": "Google News: top stories", "type": "googlenews",
             "query": "ciberataque"},
            {"id": "mastodon-lissy93", "name": "Alicia Sykes (Mastodon)", "type": "mastodon",
             "instance": ")json" + instance +
                                         R"json(", "user": "lissy93"}
        ])json");
        // Overwrites the copied sources.json, so the scan reads these endpoints and sources.
        folder.write("Korvane_KorvaneCore.bundle/Resources/config/sources.json", sources.dump(2));
    }

    void serveDocuments() {
        Json kev = Json::parse(corpus("kev/kev_2026-07-23.json"));
        // The catalogue as it stood on 2022-04-06.
        Json& entries = kev["vulnerabilities"];
        // Entries added after the cut-off day are dropped. dateAdded holds zero-padded
        // year-month-day text, so comparing the strings orders them the same way as the days.
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [](const Json& e) { return e["dateAdded"] > "2022-04-06"; }),
                      entries.end());
        // The shift is measured from that same cut-off day, so the newest remaining entries appear
        // to have been added yesterday.
        shiftDates(kev, {"dateAdded", "dueDate"}, shiftFrom(2022, 4, 6));
        answer("/sites/default/files/feeds/known_exploited_vulnerabilities.json", kev.dump());

        Json nvd = Json::parse(corpus("nvd/nvdlib_search_full_page.json"));
        shiftDates(nvd, {"published", "lastModified"}, shiftFrom(2022, 2, 10));
        answer("/rest/json/cves/2.0", nvd.dump());

        // The EPSS document is served exactly as stored; none of its dates are moved.
        answer("/data/v1/epss", corpus("epss/threat-intel_epss_259cves_2026-11-13.json"));

        Json hibp = Json::parse(corpus("hibp/hibp_breaches_2025-03.json"));
        shiftDates(hibp, {"AddedDate", "ModifiedDate", "BreachDate"}, shiftFrom(2025, 3, 3));
        answer("/api/v3/breaches", hibp.dump());

        // The dump went through pandas, which wrote bare NaN for missing values.
        Json victims = Json::parse(std::regex_replace(
            corpus("ransomware/ransomwarelive_recentvictims_2025-05_pandas-NaN.json"),
            std::regex("\\bNaN\\b"), "null"));
        // The NaN values become null before parsing, because bare NaN is not valid JSON. The \b
        // bounds keep any word that merely contains NaN intact. Only after that can the dates be
        // moved.
        shiftDates(victims, {"discovered", "attackdate"}, shiftFrom(2025, 5, 26));
        answer("/v2/recentvictims", victims.dump());

        // Stored without the object around the "feed" array.
        Json feed = {
            {"feed", Json::parse(corpus("bluesky/sunbear_bsky.app_feed-items_2026-05.json"))}};
        // The wrapper gives the document the shape in which the getAuthorFeed path is served.
        // Shifting afterwards reaches the items through the array.
        shiftDates(feed, {"createdAt", "indexedAt"}, shiftFrom(2026, 4, 17));
        answer("/xrpc/app.bsky.feed.getAuthorFeed", feed.dump());

        // The three RSS documents have their pubDate elements moved as text, since they are XML
        // rather than JSON.
        answer("/feed/", shiftPubDates(corpus("news/cyberdash_bleepingcomputer.xml"),
                                       shiftFrom(2025, 7, 24)));
        answer("/rss/search", shiftPubDates(corpus("gnews/gnews_topstories_pt-BR_2026-03.xml"),
                                            shiftFrom(2026, 3, 30)));
        answer("/@lissy93.rss", shiftPubDates(corpus("mastodon/mastodon.social_lissy93.rss"),
                                              shiftFrom(2024, 3, 9)));
    }
};

// regex_match has to cover the whole label, so a label with extra text around the pattern does not
// count.
bool hasLine(const CyberEvent& event, const std::regex& label) {
    return std::any_of(event.breakdown.lines.begin(), event.breakdown.lines.end(),
                       [&](const ScoreLine& line) { return std::regex_match(line.label, label); });
}

// True when any raw item of the event came from the given source id.
bool hasSource(const CyberEvent& event, const std::string& sourceID) {
    return std::any_of(event.sources.begin(), event.sources.end(),
                       [&](const RawItem& item) { return item.sourceID == sourceID; });
}

} // namespace

TEST_F(ScanEndToEndTest, everySourceTypeFeedsScoredIncidents) {
    for (const char* name :
         {"kev/kev_2026-07-23.json", "nvd/nvdlib_search_full_page.json",
          "epss/threat-intel_epss_259cves_2026-11-13.json", "hibp/hibp_breaches_2025-03.json",
          "ransomware/ransomwarelive_recentvictims_2025-05_pandas-NaN.json",
          "bluesky/sunbear_bsky.app_feed-items_2026-05.json", "news/cyberdash_bleepingcomputer.xml",
          "gnews/gnews_topstories_pt-BR_2026-03.xml", "mastodon/mastodon.social_lissy93.rss"}) {
        // If any corpus document is missing, the whole test is skipped rather than failed, because
        // every served response needs its document.
        if (!test::corpusFile(name)) {
            GTEST_SKIP() << "corpus document " << name << " not present";
        }
    }
    writeBundle();
    serveDocuments();
    // The fixture clock is set to scanTime, the instant the document dates were moved against.
    clock.set(scanTime);

    // The scan reads the bundle written above, with default settings.
    const ScanResult scan = Ingestor::scan(Settings(), bundle, {}, clock);
    const Pipeline pipeline(std::make_shared<const ScoringEngine>(Rules::loadBundled(bundle),
                                                                  EntityDB::loadBundled(bundle)));
    // The pipeline scores the scan's items with the same bundled rules and entities, at scanTime.
    std::vector<CyberEvent> events =
        pipeline.process(scan.items, {}, Settings(), scanTime, false).events;
    // Sorting by total, highest first, then by id makes the printed listing the same on every run.
    std::sort(events.begin(), events.end(), [](const CyberEvent& a, const CyberEvent& b) {
        return a.breakdown.total != b.breakdown.total ? a.breakdown.total > b.breakdown.total
                                                      : a.id < b.id;
    });

    // This listing is printed for a person to read; nothing in it is asserted.
    std::cout << "Sources:\n";
    for (const SourceStatus& status : scan.statuses) {
        std::cout << "  " << status.id << ": " << (status.ok ? "ok" : "failed") << ", "
                  << status.itemCount << " items" << (status.ok ? "" : " - " + *status.lastError)
                  << "\n";
    }
    std::cout << scan.items.size() << " items, " << events.size() << " incidents:\n";
    for (const CyberEvent& event : events) {
        char total[16];
        std::snprintf(total, sizeof total, "%.0f", event.breakdown.total);
        std::cout << "  " << SeverityInfo::label(event.severity()) << " " << total << "  "
                  << event.id << "  " << event.headline << "\n   ";
        for (const ScoreLine& line : event.breakdown.lines) {
            std::cout << " [" << line.label << " " << line.points << "]";
        }
        std::cout << "\n";
    }

    // Exactly one status is expected for each of the eight configured sources.
    ASSERT_EQ(scan.statuses.size(), 8u);
    for (const SourceStatus& status : scan.statuses) {
        EXPECT_TRUE(status.ok) << status.id << ": " << status.lastError.value_or("");
    }
    // The first five statuses must each report items. The remaining three only have to succeed.
    for (const std::size_t i : {0, 1, 2, 3, 4}) {
        EXPECT_GT(scan.statuses[i].itemCount, 0) << scan.statuses[i].id;
    }
    // Together these checks show that EPSS data reached an event built from the KEV source, and
    // that breach records reached scoring with a record count.
    const std::regex epssLine("EPSS \\d+%");
    const std::regex recordsLine("Scale: .+ records");
    EXPECT_TRUE(std::any_of(events.begin(), events.end(), [&](const CyberEvent& e) {
        return e.id.starts_with("vulns:") && hasSource(e, "cisa-kev") && hasLine(e, epssLine);
    }));
    EXPECT_TRUE(std::any_of(events.begin(), events.end(), [&](const CyberEvent& e) {
        return hasSource(e, "hibp") && hasLine(e, recordsLine);
    }));
}
