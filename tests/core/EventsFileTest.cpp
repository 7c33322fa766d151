#include "store/EventsFile.hpp"

#include "TestSupport.hpp"

#include <gtest/gtest.h>

using namespace korvane;
using namespace std::chrono_literals;
using korvane::test::TempDir;

namespace {

const TimePoint t0 = utcTime(2026, 3, 1, 8, 15, 0);

const char* const incidentJson = R"({"id": "inc-1", "headline": "Acme breach", "summary": "",
    "url": "https://example.com/1", "sources": [], "firstSeen": "2026-03-01T08:15:00Z",
    "lastUpdated": "2026-03-01T08:15:00Z", "raisedAt": "2026-03-01T08:15:00Z",
    "confirmation": "reported", "breakdown": {"lines": [], "subtotal": 0,
    "confirmationMultiplier": 1, "geoMultiplier": 1, "floors": [], "caps": [], "total": 0,
    "severity": 1, "whyLine": ""}, "dismissed": false, "notified": true})";

std::string file(const std::string& events, const std::string& rest) {
    return R"({"events": )" + events + R"(, "raw": [])" + rest + "}";
}

} // namespace

TEST(EventsFileTest, historyFallsBackToTheEventsWhenAbsentOrNull) {
    for (const std::string rest : {"", R"(, "history": null)"}) {
        const auto contents = EventsFile::decode(file(std::string("[") + incidentJson + "]", rest));
        ASSERT_EQ(contents.events.size(), 1u);
        EXPECT_EQ(contents.history, contents.events) << rest;
    }
    const auto withHistory =
        EventsFile::decode(file(std::string("[") + incidentJson + "]", R"(, "history": [])"));
    EXPECT_TRUE(withHistory.history.empty());
}

TEST(EventsFileTest, aSingleBadPartRejectsTheWholeFile) {
    std::string fractional = incidentJson;
    fractional.replace(fractional.find("08:15:00Z"), 9, "08:15:00.123Z");
    const std::string cases[] = {
        file(std::string("[") + fractional + "]", ""),
        file("[]", R"(, "history": [)" + fractional + "]"),
        R"({"events": []})",
        R"({"raw": [], "events": null})",
        "[]",
        "",
    };
    TempDir folder;
    for (const auto& text : cases) {
        EXPECT_ANY_THROW(EventsFile::decode(text)) << text;
        EXPECT_FALSE(EventsFile::load(folder.write("events.json", text))) << text;
    }
    EXPECT_FALSE(EventsFile::load(folder.path() / "missing.json"));
}

TEST(EventsFileTest, aDateTheClockCannotHoldRejectsTheWholeFile) {
    const auto path = test::fixture("store/DateBeyondTheClockRange.json");
    EXPECT_FALSE(EventsFile::load(path));
    // The same file with a date of this century is valid.
    std::string text = test::readFile(path);
    text.replace(text.find("1066-10-14"), 10, "2026-02-28");
    EXPECT_EQ(EventsFile::decode(text).events.at(0).firstSeen, utcTime(2026, 2, 28, 9));
}

TEST(EventsFileTest, savingDropsSubSecondParts) {
    TempDir folder;
    CyberEvent event =
        EventsFile::decode(file(std::string("[") + incidentJson + "]", "")).events[0];
    event.firstSeen = t0 + 999ms;
    event.dismissedAt = t0 + 1s + 1ms;
    const RawItem item{"i", "s", "S", SourceTier::press, "t", "", "u", t0 + 500ms, {}};
    ASSERT_TRUE(EventsFile::save(folder.path() / "events.json", {event}, {item}, {}));

    const auto loaded = EventsFile::load(folder.path() / "events.json");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->events.at(0).firstSeen, t0);
    EXPECT_EQ(loaded->events.at(0).dismissedAt, t0 + 1s);
    EXPECT_EQ(loaded->raw.at(0).published, t0);
    EXPECT_TRUE(loaded->history.empty());
}

// The saved text is the file format other versions read: keys sorted, no spaces, optional fields
// left out when absent.
TEST(EventsFileTest, encodesTheExactSavedForm) {
    RawItem raw{"kev:CVE-2026-1",
                "cisa-kev",
                "CISA KEV",
                SourceTier::official,
                "Acme VPN flaw",
                "",
                "https://example.com/kev",
                t0,
                Meta{{"kev", "1"}, {"cve", "CVE-2026-1"}}};
    CyberEvent event;
    event.id = "cve:CVE-2026-1";
    event.headline = "Acme VPN flaw";
    event.url = "https://example.com/kev";
    event.sources = {raw};
    event.firstSeen = event.lastUpdated = event.raisedAt = t0;
    event.country = "AU";
    event.confirmation = Confirmation::confirmed;
    event.breakdown.lines = {{"Known exploited (KEV)", 25}};
    event.breakdown.total = 25;
    event.dismissedAt = t0 + 1h;
    event.dismissed = true;

    const std::string item = R"({"id":"kev:CVE-2026-1","meta":{"cve":"CVE-2026-1","kev":"1"},)"
                             R"("published":"2026-03-01T08:15:00Z","sourceID":"cisa-kev",)"
                             R"("sourceName":"CISA KEV","summary":"","tier":"official",)"
                             R"("title":"Acme VPN flaw","url":"https://example.com/kev"})";
    const std::string expected =
        R"j({"events":[{"breakdown":{"caps":[],"confirmationMultiplier":1.0,"floors":[],)j"
        R"j("geoMultiplier":1.0,"lines":[{"label":"Known exploited (KEV)","points":25.0}],)j"
        R"j("severity":0,"subtotal":0.0,"total":25.0,"whyLine":""},)j"
        R"j("confirmation":"confirmed","country":"AU","dismissed":true,)j"
        R"j("dismissedAt":"2026-03-01T09:15:00Z","firstSeen":"2026-03-01T08:15:00Z",)j"
        R"j("headline":"Acme VPN flaw","id":"cve:CVE-2026-1",)j"
        R"j("lastUpdated":"2026-03-01T08:15:00Z","notified":false,)j"
        R"j("raisedAt":"2026-03-01T08:15:00Z","sources":[)j" +
        item + R"(],"summary":"","url":"https://example.com/kev"}],"history":[],"raw":[)" + item +
        "]}";
    EXPECT_EQ(EventsFile::encode({event}, {raw}, {}), expected);
}
