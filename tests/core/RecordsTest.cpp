/*
 * Checks the record model and its JSON form: severity bands and labels, the distinct sorted source
 * names of an event, strict round trips of events and source statuses through RecordJson, the
 * facts rebuilt from meta when items are read back alone or through EventsFile, and the strict
 * IsoDate and Decimal parsers. Most tests start from sampleEvent or sampleItem, spoil or extend
 * the result, and compare the decoded value with the one they encoded. The helpers' field values
 * are therefore the baseline for every round trip below.
 */
#include "model/RecordJson.hpp"
#include "store/EventsFile.hpp"
#include "text/Decimal.hpp"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

// Positional aggregate initialisation in field order: id, sourceID, sourceName, tier, title,
// summary, url, published, meta. Only the id and the source name vary, so copies in one event
// differ in nothing else, and the single cve entry gives the meta one key to carry through a round
// trip.
RawItem sampleItem(std::string id, std::string sourceName) {
    return RawItem{std::move(id),
                   "src",
                   std::move(sourceName),
                   SourceTier::press,
                   "Title",
                   "",
                   "https://example.com",
                   utcTime(2026, 3, 1, 8, 15),
                   {{"cve", "CVE-2026-1"}}};
}

// The source names B, A, B let sourceNames show both de-duplication and sorting. Country,
// dismissedAt, lastReminderAt and notifiedSeverity stay unset, so the encoded form is the one the
// absent-optional test expects.
CyberEvent sampleEvent() {
    CyberEvent event;
    event.id = "ent:acme";
    event.headline = "Acme breached";
    event.summary = "Summary";
    event.url = "https://example.com/a";
    event.sources = {sampleItem("a", "B"), sampleItem("b", "A"), sampleItem("c", "B")};
    event.firstSeen = utcTime(2026, 3, 1, 8, 0);
    event.lastUpdated = utcTime(2026, 3, 1, 9, 0);
    event.raisedAt = utcTime(2026, 3, 1, 9, 0);
    event.confirmation = Confirmation::reported;
    event.breakdown.lines = {{"Event: Data breach", 40}};
    event.breakdown.severity = Severity::high;
    return event;
}

} // namespace

TEST(SeverityTest, fromScoreUsesInclusiveLowerBounds) {
    // The lower bounds are 80, 60 and 35, and each one belongs to the band above it: 79.999 is
    // High, not Critical. Anything under 35 is Low, including negative scores and NaN.
    const std::vector<std::pair<double, Severity>> cases = {
        {80, Severity::critical}, {79.999, Severity::high},     {60, Severity::high},
        {59.9, Severity::medium}, {35, Severity::medium},       {34.99, Severity::low},
        {-5, Severity::low},      {std::nan(""), Severity::low}};
    for (const auto& [score, expected] : cases) {
        // Streaming the score names the failing case, because the loop otherwise reports only the
        // assertion.
        EXPECT_EQ(SeverityInfo::fromScore(score), expected) << score;
    }
}

TEST(SeverityTest, labelsAndOrder) {
    EXPECT_EQ(SeverityInfo::label(Severity::medium), "Medium");
    EXPECT_LT(Severity::low, Severity::critical);
    EXPECT_EQ(ConfirmationInfo::label(Confirmation::unconfirmed), "Unconfirmed");
    // Tier names are matched case-sensitively, so a capitalised name yields an empty optional; the
    // strict decoding test below relies on the same rule.
    EXPECT_FALSE(SourceTierInfo::fromName("Official"));
}

TEST(RecordsTest, sourceNamesAreDistinctAndSorted) {
    CyberEvent event = sampleEvent();
    // B appears on two sources but is listed once, and after A.
    EXPECT_EQ(event.sourceNames(), (std::vector<std::string>{"A", "B"}));
    event.sources.clear();
    EXPECT_TRUE(event.sourceNames().empty());
}

TEST(RecordsTest, incidentRoundTripsAndLeavesAbsentOptionalsOut) {
    const CyberEvent event = sampleEvent();
    const Json json = RecordJson::toJson(event);
    // Unset optionals are left out of the JSON entirely rather than being written as null.
    for (const char* key : {"country", "dismissedAt", "lastReminderAt", "notifiedSeverity"}) {
        EXPECT_FALSE(json.contains(key)) << key;
    }
    // Times are written in whole-second UTC form with a trailing Z, the only form IsoDate::parse
    // accepts.
    EXPECT_EQ(json["firstSeen"], "2026-03-01T08:00:00Z");
    EXPECT_EQ(RecordJson::eventFromJson(json), event);

    CyberEvent full = event;
    full.country = "AU";
    full.dismissed = true;
    full.dismissedAt = utcTime(2026, 3, 2);
    full.lastReminderAt = utcTime(2026, 3, 2, 1);
    full.notified = true;
    full.notifiedSeverity = Severity::critical;
    // Every optional filled in must also survive encode and decode unchanged.
    EXPECT_EQ(RecordJson::eventFromJson(RecordJson::toJson(full)), full);
}

TEST(RecordsTest, nullOptionalsReadAsAbsent) {
    Json json = RecordJson::toJson(sampleEvent());
    for (const char* key : {"country", "dismissedAt", "lastReminderAt", "notifiedSeverity"}) {
        // Null is read the same as a missing key, but only for these optional keys; a null
        // required key is rejected below.
        json[key] = nullptr;
    }
    EXPECT_EQ(RecordJson::eventFromJson(json), sampleEvent());
}

TEST(RecordsTest, strictDecodingRejectsBadRecords) {
    // Each case pairs a name for the failure message with one mutation of a freshly encoded valid
    // event.
    struct Case {
        const char* name;
        std::function<void(Json&)> spoil;
    };
    // Covered: a missing or null required key, severities outside the enum's range, a tier name in
    // the wrong case, a number given as text, a date with fractional seconds or without a zone, a
    // meta value that is not text, and an unknown confirmation label.
    const std::vector<Case> cases = {
        {"missing dismissed", [](Json& j) { j.erase("dismissed"); }},
        {"null required key", [](Json& j) { j["headline"] = nullptr; }},
        {"severity 4", [](Json& j) { j["breakdown"]["severity"] = 4; }},
        {"severity -1", [](Json& j) { j["breakdown"]["severity"] = -1; }},
        {"notified severity 7", [](Json& j) { j["notifiedSeverity"] = 7; }},
        {"capitalised tier", [](Json& j) { j["sources"][0]["tier"] = "Official"; }},
        {"number as string", [](Json& j) { j["breakdown"]["total"] = "12"; }},
        {"fractional second", [](Json& j) { j["raisedAt"] = "2026-03-01T08:15:00.123Z"; }},
        {"date without zone", [](Json& j) { j["raisedAt"] = "2026-03-01T08:15:00"; }},
        {"meta value not a string", [](Json& j) { j["sources"][0]["meta"]["cvss"] = 9.8; }},
        {"unknown confirmation", [](Json& j) { j["confirmation"] = "sure"; }},
    };
    for (const auto& c : cases) {
        // The JSON is re-encoded on each pass so one case's spoil never leaks into the next.
        Json json = RecordJson::toJson(sampleEvent());
        c.spoil(json);
        EXPECT_THROW(RecordJson::eventFromJson(json), DecodeError) << c.name;
    }
}

// Scoring reads typed facts; an item read back from JSON, alone or in the events file, gets them
// from its meta, its source id and its source name, with the meta's text readings.
TEST(RecordsTest, itemsReadBackGetTheirFactsFromMetaAndSource) {
    // The item is encoded once on its own and once inside an events file, both as a raw item and
    // as an event's only source. Both decoded copies must carry the same facts, and those facts
    // are returned for the checks that follow.
    const auto readBack = [](Meta meta, std::string sourceID, std::string sourceName) {
        RawItem item = sampleItem("a", std::move(sourceName));
        item.sourceID = std::move(sourceID);
        item.meta = std::move(meta);
        const RawItem fromJson = RecordJson::rawItemFromJson(RecordJson::toJson(item));
        CyberEvent event = sampleEvent();
        event.sources = {item};
        const auto file = EventsFile::decode(EventsFile::encode({event}, {item}, {}));
        // Facts are compared with == on ItemFacts because RawItem equality ignores them, as a
        // later test shows.
        EXPECT_TRUE(file.raw[0].facts == fromJson.facts);
        EXPECT_TRUE(file.events[0].sources[0].facts == fromJson.facts);
        return fromJson.facts;
    };

    // Flags of "1" are set, and decimal and integer texts become numbers. This source id and name
    // match neither source kind, so the kind is other.
    const ItemFacts kev = readBack(
        {{"kev", "1"}, {"official", "1"}, {"cvss", "9.8"}, {"epss", "0.5000"}, {"records", "12"}},
        "cisa-kev", "CISA KEV");
    EXPECT_TRUE(kev.kev && kev.official && !kev.claimed);
    EXPECT_EQ(kev.cvss, 9.8);
    EXPECT_EQ(kev.epss, 0.5);
    EXPECT_EQ(kev.records, 12);
    EXPECT_EQ(kev.source, SourceKind::other);

    // Only "1" sets a flag, so "yes" leaves kev false. "n/a" and " 0.5" fail Decimal::parse, which
    // rejects surrounding whitespace, so cvss and epss stay empty, and with no records key records
    // stays empty too. NVD in the id makes the kind a vulnerability database.
    const ItemFacts odd =
        readBack({{"kev", "yes"}, {"claimed", "1"}, {"cvss", "n/a"}, {"epss", " 0.5"}}, "NVD-feed",
                 "Mirror");
    EXPECT_TRUE(!odd.kev && odd.claimed);
    EXPECT_FALSE(odd.cvss || odd.epss || odd.records);
    EXPECT_EQ(odd.source, SourceKind::vulnerabilityDatabase);

    EXPECT_EQ(readBack({}, "vendor", "Acme PSIRT").source, SourceKind::vendorAdvisory);
    EXPECT_EQ(readBack({}, "msrc-blog", "Microsoft").source, SourceKind::vendorAdvisory);
    EXPECT_EQ(readBack({}, "Übersicht-NVD", "").source, SourceKind::vulnerabilityDatabase);
    EXPECT_EQ(readBack({}, "cert", "Équipe PSIRT").source, SourceKind::vendorAdvisory);
    EXPECT_EQ(readBack({}, "cert", "Équipe PSİRT").source, SourceKind::other);
    EXPECT_EQ(readBack({}, "psirt-news", "").source, SourceKind::vendorAdvisory);
}

TEST(RecordsTest, factsFollowTheStoredFormAndDoNotTakePartInEquality) {
    RawItem item = sampleItem("a", "B");
    // The setters store text and facts in the stored precision: 8.96 becomes "9.0" at one decimal,
    // and 0.123456 becomes "0.1235" at four. The largest 64-bit count is written exactly, with no
    // floating-point detour.
    item.setCVSS(8.96);
    item.setEPSS(0.123456);
    item.setRecords(18446744073709551615u);
    item.markKEV();
    EXPECT_EQ(item.meta.at("cvss"), "9.0");
    EXPECT_EQ(item.meta.at("epss"), "0.1235");
    EXPECT_EQ(item.meta.at("records"), "18446744073709551615");
    EXPECT_EQ(item.facts.cvss, 9.0);
    EXPECT_EQ(item.facts.epss, 0.1235);

    RawItem readBack = item;
    // Clearing the facts leaves the copy equal to the original, which proves facts take no part in
    // equality. deriveFacts then rebuilds them from the meta alone.
    readBack.facts = {};
    EXPECT_EQ(readBack, item);
    readBack.deriveFacts();
    EXPECT_TRUE(readBack.facts == item.facts);
}

TEST(RecordsTest, incidentsDifferingOnlyInReminderAreNotEqual) {
    CyberEvent a = sampleEvent();
    // lastReminderAt is part of equality, so a changed reminder time counts as a changed event.
    CyberEvent b = a;
    b.lastReminderAt = utcTime(2026, 3, 1, 10);
    EXPECT_NE(a, b);
}

TEST(RecordsTest, sourceStatusRoundTrips) {
    // The fourth and fifth fields are the optional error text and time that the healthy status
    // below leaves empty.
    SourceStatus status{"nvd-critical",      "NVD Critical CVEs", false,
                        "HTTP 503 from nvd", utcTime(2026, 1, 1), 0};
    const Json json = RecordJson::toJson(status);
    EXPECT_EQ(RecordJson::statusFromJson(json), status);
    SourceStatus ok{"hibp", "Have I Been Pwned", true, std::nullopt, std::nullopt, 3};
    // Like event optionals, an empty lastError or note is left out of the JSON and still reads
    // back equal.
    EXPECT_FALSE(RecordJson::toJson(ok).contains("lastError"));
    EXPECT_EQ(RecordJson::statusFromJson(RecordJson::toJson(ok)), ok);
    EXPECT_FALSE(RecordJson::toJson(ok).contains("note"));
    ok.note = "2 entries with unreadable text skipped";
    EXPECT_EQ(RecordJson::toJson(ok)["note"], *ok.note);
    EXPECT_EQ(RecordJson::statusFromJson(RecordJson::toJson(ok)), ok);
}

TEST(IsoDateTest, acceptsOnlyTheWholeSecondUtcForm) {
    // Only the whole-second form with a Z is accepted. Fractional seconds, a missing zone, a
    // numeric offset, an impossible day, a space separator and the empty string are all rejected.
    EXPECT_EQ(IsoDate::parse("2026-03-01T08:15:00Z"), utcTime(2026, 3, 1, 8, 15));
    for (const char* bad :
         {"2026-03-01T08:15:00.5Z", "2026-03-01T08:15:00", "2026-03-01T08:15:00+00:00",
          "2026-02-30T08:15:00Z", "2026-03-01 08:15:00Z", ""}) {
        EXPECT_FALSE(IsoDate::parse(bad)) << bad;
    }
    const TimePoint withMillis = utcTime(2026, 3, 1, 8, 15) + std::chrono::milliseconds(999);
    // Formatting drops the sub-second part instead of rounding it: 999 ms still prints the same
    // second.
    EXPECT_EQ(IsoDate::format(withMillis), "2026-03-01T08:15:00Z");
    // Instants before the epoch format correctly and are not clamped.
    EXPECT_EQ(IsoDate::format(utcTime(1969, 12, 31, 23, 59, 59)), "1969-12-31T23:59:59Z");
    // The earliest and latest instants the clock holds.
    EXPECT_EQ(IsoDate::format(TimePoint::min()), "1677-09-21T00:12:43Z");
    // The extremes of TimePoint, the range of a signed 64-bit nanosecond count, format without
    // overflowing.
    EXPECT_EQ(IsoDate::format(TimePoint::max()), "2262-04-11T23:47:16Z");
}

TEST(DecimalTest, acceptsOnlyPlainFiniteDecimalLiterals) {
    // Accepted are an optional sign, a bare leading or trailing dot, and an exponent. Rejected are
    // whitespace, inf and nan, hex, digit grouping, an exponent that overflows to infinity, a lone
    // sign or dot, and an exponent with no digits.
    const std::vector<std::pair<const char*, std::optional<double>>> cases = {
        {"9.8", 9.8},
        {"7", 7.0},
        {"-1.5", -1.5},
        {"+2", 2.0},
        {"0.9731", 0.9731},
        {"1e3", 1000.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"", std::nullopt},
        {" 9.8", std::nullopt},
        {"9.8 ", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"0x10", std::nullopt},
        {"1,000", std::nullopt},
        {"n/a", std::nullopt},
        {"1e999", std::nullopt},
        {"-", std::nullopt},
        {"1e", std::nullopt},
        {".", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(Decimal::parse(text), expected) << text;
    }
}
