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
