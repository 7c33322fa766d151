/*
 * Checks that EventsFile reads and writes the events file (incidents, raw feed items, history and
 * first-seen entries) the same way RecordJson and the JSON library do: the same bytes on output,
 * and on input the same records accepted with the same error messages. Helpers in the anonymous
 * namespace build incidents and items at one fixed time, and libraryText renders the reference
 * text that encode must match. Strict decode throws DecodeError on any bad part. decodeTolerant
 * and load return what they could keep plus an optional Problem whose kind tells unreadable,
 * broken and damaged files apart. Generated cases compare the two paths in bulk: spoiled fields,
 * every truncation and seeded random content.
 */
#include "store/EventsFile.hpp"

#include "ItemGenerator.hpp"
#include "model/RecordJson.hpp"

#include "TestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>

using namespace korvane;
using namespace std::chrono_literals;
using korvane::test::TempDir;
namespace fs = std::filesystem;
using Kind = EventsFile::Problem::Kind;

namespace {

// Whole-second reference time shared by every builder, so records written and read back compare
// equal without sub-second loss.
const TimePoint t0 = utcTime(2026, 3, 1, 8, 15, 0);

// A complete incident record in the saved JSON form with its dates at t0, used inside hand-built
// file texts; tests splice keys into it or replace parts of it by text search.
const char* const incidentJson = R"({"id": "inc-1", "headline": "Acme breach", "summary": "",
    "url": "https://example.com/1", "sources": [], "firstSeen": "2026-03-01T08:15:00Z",
    "lastUpdated": "2026-03-01T08:15:00Z", "raisedAt": "2026-03-01T08:15:00Z",
    "confirmation": "reported", "breakdown": {"lines": [], "subtotal": 0,
    "confirmationMultiplier": 1, "geoMultiplier": 1, "floors": [], "caps": [], "total": 0,
    "severity": 1, "whyLine": ""}, "dismissed": false, "notified": true})";

// Wraps an events array into a file text with an empty raw list; rest is pasted after the raw key,
// so it must begin with a comma when it adds keys.
std::string file(const std::string& events, const std::string& rest) {
    return R"({"events": )" + events + R"(, "raw": [])" + rest + "}";
}

// Minimal raw item whose title and url are derived from id, so items stay distinct when compared
// or listed by id.
RawItem item(const std::string& id) {
    return RawItem{id,
                   "news",
                   "News",
                   SourceTier::press,
                   "Title " + id,
                   "",
                   "https://e.x/" + id,
                   t0,
                   Meta{{"victim", "Acme"}}};
}

// Incident with one breakdown line and medium severity; optional fields stay at their defaults
// unless the caller sets them.
CyberEvent incident(const std::string& id, std::vector<RawItem> sources = {}) {
    CyberEvent event;
    event.id = id;
    event.headline = "Incident " + id;
    event.sources = std::move(sources);
    event.firstSeen = event.lastUpdated = event.raisedAt = t0;
    event.breakdown.lines = {{"Event: Breach", 30}};
    event.breakdown.severity = Severity::medium;
    return event;
}

// An incident with every optional field and every list filled.
CyberEvent fullIncident() {
    CyberEvent event = incident("full", {item("s1")});
    event.sources[0].meta = {{"cve", "CVE-2026-1"}, {"kev", "1"}};
    event.country = "AU";
    event.confirmation = Confirmation::confirmed;
    event.breakdown.floors = {"KEV → High"};
    event.breakdown.caps = {"Claim only"};
    event.dismissed = true;
    event.dismissedAt = t0 + 1h;
    event.lastReminderAt = t0 + 2h;
    event.notified = true;
    event.notifiedSeverity = Severity::high;
    event.snoozedUntil = t0 + 3h;
    // Filled seen score, so the encoder's handling of this nested optional object is exercised by
    // the spoiling and byte-for-byte tests.
    event.seenScore =
        SeenScore{{{{"Victim: Alphacorp", 20}}, 20, 1, 1, {}, {}, 20, Severity::low, "Bank"}, 2};
    event.heldBack = true;
    return event;
}

// The file as the JSON library that wrote it before prints the same records.
std::string libraryText(const std::vector<CyberEvent>& events, const std::vector<RawItem>& raw,
                        const std::vector<CyberEvent>& history) {
    // Reference output: the same records converted by RecordJson and printed compactly with the
    // JSON library, under the three keys encode writes.
    return compactText(Json{{"events", RecordJson::toJson(events)},
                            {"raw", RecordJson::toJson(raw)},
                            {"history", RecordJson::toJson(history)}});
}

// Where two long texts first differ, with some context, or empty when they are equal.
std::string firstDifference(const std::string& actual, const std::string& expected) {
    // std::mismatch stops at the first unequal byte or at the end of the shorter text, so a text
    // that is a strict prefix of the other also counts as a difference.
    const auto [a, e] =
        std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    if (a == actual.end() && e == expected.end()) {
        return {};
    }
    const auto at = static_cast<size_t>(a - actual.begin());
    // Shows up to 60 bytes before the mismatch and 120 in all; for a mismatch at byte 100, both
    // texts are printed from byte 40 to byte 159.
    const size_t from = at < 60 ? 0 : at - 60;
    return "at byte " + std::to_string(at) + "\n  actual:   " + actual.substr(from, 120) +
           "\n  expected: " + expected.substr(from, 120);
}

// True when part equals the leading elements of whole; an empty part is a prefix of anything, as
// happens for a cut at the very start of the file.
template <typename T>
bool isPrefix(const std::vector<T>& part, const std::vector<T>& whole) {
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

} // namespace

// Reading

TEST(EventsFileTest, historyFallsBackToTheEventsWhenAbsentOrNull) {
    // An absent history key and a null one must both give a history equal to the events.
    for (const std::string rest : {"", R"(, "history": null)"}) {
        const auto contents = EventsFile::decode(file(std::string("[") + incidentJson + "]", rest));
        ASSERT_EQ(contents.events.size(), 1u);
        EXPECT_EQ(contents.history, contents.events) << rest;
    }
    // An explicit empty history stays empty rather than falling back, so only absence or null
    // triggers the copy.
    const auto withHistory =
        EventsFile::decode(file(std::string("[") + incidentJson + "]", R"(, "history": [])"));
    EXPECT_TRUE(withHistory.history.empty());
}

TEST(EventsFileTest, strictDecodingRejectsAnyBadPart) {
    std::string fractional = incidentJson;
    // Only the first date in the record gets a fractional second, which strict decoding must
    // refuse.
    fractional.replace(fractional.find("08:15:00Z"), 9, "08:15:00.123Z");
    // Each text must make decode throw: a bad date in events or in history, missing or null lists,
    // a non-object top level, empty text, and malformed JSON even where no record is read.
    const std::string cases[] = {
        file(std::string("[") + fractional + "]", ""),
        file("[]", R"(, "history": [)" + fractional + "]"),
        R"({"events": []})",
        R"({"raw": [], "events": null})",
        "[]",
        "",
        R"({"events": [], "raw": [})",
        // Not JSON, also where no record is: in an unknown key, or after the end.
        R"({"events": [], "raw": [], "extra": [1,}})",
        R"({"events": [], "raw": [], "extra": tru})",
        R"({"events": [], "raw": []}})",
        R"({"events": [], "raw": []} [])",
    };
    for (const auto& text : cases) {
        EXPECT_THROW(EventsFile::decode(text), DecodeError) << text;
    }
}

TEST(EventsFileTest, ofARepeatedKeyTheLastCounts) {
    const std::string incident = incidentJson;
    // The second events key is empty, so the first, valid list must be discarded entirely.
    EXPECT_TRUE(EventsFile::decode(file("[" + incident + "]", R"(, "events": [])")).events.empty());
    std::string twice = incident;
    // Inserting before the first headline key puts a numeric headline and a country ahead of the
    // real ones. The wrongly typed first headline must not cause an error, because only the last
    // value of a key is checked.
    twice.replace(twice.find(R"("headline")"), 0, R"("headline": 1, "country": "AU", )");
    // A later null country must override the earlier one, leaving country empty.
    twice.replace(twice.find(R"("dismissed")"), 0, R"("country": null, )");
    const CyberEvent read = EventsFile::decode(file("[" + twice + "]", "")).events.at(0);
    EXPECT_EQ(read.headline, "Acme breach");
    EXPECT_FALSE(read.country);
}

// The reader of the JSON library, which wrote and read the file before, is the reference: for
// every field spoiled in every way, both accept the same record or refuse it with the same reason.
TEST(EventsFileTest, recordsAreReadByTheRulesAndWithTheMessagesOfRecordJson) {
    // One value of each JSON type, plus out-of-range integers, a misspelled enum text and badly
    // formed dates, so type, range and format checks are all reached.
    const std::vector<Json> replacements = {nullptr,
                                            true,
                                            1,
                                            7,
                                            -1,
                                            1.5,
                                            std::numeric_limits<std::uint64_t>::max(),
                                            "text",
                                            "Official",
                                            "2026-03-01T08:15:00.123Z",
                                            "2026-03-01T08:15:00",
                                            Json::array(),
                                            Json::array({1}),
                                            Json::object()};
    // All spoiled variants start from a record with every optional field present, so removal cases
    // exist for every field.
    const Json base = RecordJson::toJson(fullIncident());
    std::vector<std::pair<std::string, Json>> cases{{"as written", base}};
    // Every member of every object, and the first element of every list, removed or replaced.
    const std::function<void(const Json::json_pointer&)> spoilBelow = [&](const auto& at) {
        const Json& value = base[at];
        std::vector<Json::json_pointer> members;
        if (value.is_object()) {
            for (const auto& [key, member] : value.items()) {
                members.push_back(at / key);
                Json removed = base;
                removed[at].erase(key);
                cases.emplace_back((at / key).to_string() + " removed", removed);
            }
        } else if (value.is_array() && !value.empty()) {
            // Only index 0 is spoiled, which is enough because the elements of one list share a
            // decoding rule.
            members.push_back(at / 0);
        }
        for (const auto& member : members) {
            for (const Json& replacement : replacements) {
                Json changed = base;
                changed[member] = replacement;
                cases.emplace_back(member.to_string() + " = " + replacement.dump(), changed);
            }
            spoilBelow(member);
        }
    };
    // Starting at the root pointer covers the whole record, top-level fields included.
    spoilBelow(Json::json_pointer());
    // Guards against the recursion walking too little, for example if the base record lost its
    // nested objects.
    ASSERT_GT(cases.size(), 500u);

    for (const auto& [name, record] : cases) {
        std::optional<CyberEvent> expected;
        std::string expectedError;
        try {
            expected = RecordJson::eventFromJson(record);
        } catch (const DecodeError& error) {
            // EventsFile names the failing record by list and index, so the reference message gets
            // the same prefix to compare equal.
            expectedError = std::string("events[0]: ") + error.what();
        }
        try {
            // The spoiled record is the only event in an otherwise minimal valid file, so any
            // refusal comes from that record.
            const auto contents =
                EventsFile::decode(R"({"events":[)" + record.dump() + R"(],"raw":[]})");
            // If the reference threw, EventsFile must not accept. If the reference accepted,
            // expectedError stays empty, so a refusal by EventsFile fails the comparison in the
            // catch below.
            ASSERT_TRUE(expected) << name << " was accepted, expected: " << expectedError;
            EXPECT_EQ(contents.events.at(0), *expected) << name;
        } catch (const DecodeError& error) {
            EXPECT_EQ(error.what(), expectedError) << name;
        }
    }
}

// Writes to disk and loads back, so the whole path through the file system is checked, not only
// encode and decode.
TEST(EventsFileTest, savingDropsSubSecondParts) {
    TempDir folder;
    CyberEvent event = incident("a");
    event.firstSeen = t0 + 999ms;
    event.dismissedAt = t0 + 1s + 1ms;
    RawItem raw = item("i");
    raw.published = t0 + 500ms;
    EventsFile::write(folder.path() / "events.json", {event}, {raw}, {});

    const auto loaded = EventsFile::load(folder.path() / "events.json");
    ASSERT_FALSE(loaded.problem);
    // Sub-second parts are cut off, not rounded: 999ms after t0 reads back as t0, and 1s plus 1ms
    // as t0 + 1s.
    EXPECT_EQ(loaded.contents.events.at(0).firstSeen, t0);
    EXPECT_EQ(loaded.contents.events.at(0).dismissedAt, t0 + 1s);
    EXPECT_EQ(loaded.contents.raw.at(0).published, t0);
    // An empty history written explicitly reads back empty instead of falling back to the events.
    EXPECT_TRUE(loaded.contents.history.empty());
}

TEST(EventsFileTest, itemsReadBackWithTheFactsTheirSourcesGave) {
    RawItem raw = item("kev");
    // Marking the item sets its facts through the item's own methods, and the check is that these
    // facts survive a round trip in all three lists.
    raw.markKEV();
    raw.markOfficial();
    raw.setCVSS(9.8);
    raw.setSSVC({SSVC::Exploitation::active, SSVC::Automatable::yes, SSVC::TechnicalImpact::total},
                "2026-03-01T04:00:00Z");
    raw.markRansomwareCampaign();
    const auto loaded = EventsFile::decodeTolerant(
        EventsFile::encode({incident("a", {raw})}, {raw}, {incident("a", {raw})}));
    ASSERT_FALSE(loaded.problem);
    EXPECT_EQ(loaded.contents.raw.at(0).facts, raw.facts);
    EXPECT_EQ(loaded.contents.events.at(0).sources.at(0).facts, raw.facts);
    EXPECT_EQ(loaded.contents.history.at(0).sources.at(0).facts, raw.facts);
}

// Writing

// The saved text is the file format other versions read: keys sorted, no spaces, optional fields
// left out when absent.
TEST(EventsFileTest, encodesTheExactSavedForm) {
    // Meta is given with kev before cve, while the expected text lists cve first, showing that
    // keys are sorted on output.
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
    // Expected bytes: numbers with a fraction part such as 1.0 and 25.0, severity as an integer,
    // no spaces, history written even when empty, and dismissedAt present while the optional
    // fields that were not set are omitted.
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

TEST(EventsFileTest, encodesEscapesUnicodeBrokenUtf8AndNumbersInTheSavedForm) {
    CyberEvent event = incident("e");
    // Invalid UTF-8 becomes U+FFFD: a lone continuation byte, a sequence cut short by a
    // character, and a truncated one at the end.
    event.headline = "Tab\there \"quoted\" back\\slash \x01\x7f é € 😀 \x80|\xe2\x82(|\xf0\x9f\x98";
    event.breakdown.lines = {{"zero", 0.0},
                             {"minus zero", -0.0},
                             {"tenth", 0.1},
                             {"half", -2.5},
                             {"big", 1e21},
                             {"small", 1e-5},
                             {"long", 123456789012345678.0},
                             {"nan", std::nan("")},
                             {"infinite", std::numeric_limits<double>::infinity()}};
    // Checked by substring search, so the rest of the record may vary without affecting these two
    // expectations.
    const std::string text = EventsFile::encode({event}, {}, {});
    EXPECT_NE(text.find(R"("headline":"Tab\there \"quoted\" back\\slash \u0001)"
                        "\x7f é € 😀 \xEF\xBF\xBD|\xEF\xBF\xBD(|\xEF\xBF\xBD\""),
              std::string::npos)
        << text;
    // Number printing: negative zero keeps its sign, large and small magnitudes use exponents with
    // a sign and at least two digits, long values show 17 significant digits, and NaN and infinity
    // become null.
    EXPECT_NE(text.find(R"({"label":"zero","points":0.0},{"label":"minus zero","points":-0.0},)"
                        R"({"label":"tenth","points":0.1},{"label":"half","points":-2.5},)"
                        R"({"label":"big","points":1e+21},{"label":"small","points":1e-05},)"
                        R"({"label":"long","points":1.2345678901234568e+17},)"
                        R"({"label":"nan","points":null},{"label":"infinite","points":null})"),
              std::string::npos)
        << text;
}

// The JSON library's printer, which wrote every file before, is the reference: the same state
// gives the same bytes, whatever the strings and numbers hold.
TEST(EventsFileTest, encodingMatchesTheJsonLibraryByteForByte) {
    // Fixed seed, so a failure reproduces with the same generated records.
    std::mt19937_64 random(7);
    // Modulo gives a value in [0, n); below(10) gives 0 to 9 pieces per string, so empty strings
    // occur too.
    const auto below = [&](size_t n) { return static_cast<size_t>(random() % n); };
    // Pieces mix ordinary characters, characters JSON must escape, control bytes and multi-byte
    // byte sequences, some well formed and some not, so random concatenations also put broken
    // sequences next to each other.
    const std::vector<std::string> pieces = {"a",
                                             "Z",
                                             " ",
                                             "\"",
                                             "\\",
                                             "/",
                                             "\x01",
                                             "\x1f",
                                             "\t",
                                             "\n",
                                             "\r",
                                             "\b",
                                             "\f",
                                             "\x7f",
                                             "é",
                                             "€",
                                             "😀",
                                             "\xff",
                                             "\x80",
                                             "\xc0\xaf",
                                             "\xc3",
                                             "\xe2\x82",
                                             "\xed\xa0\x80",
                                             "\xf4\x90\x80\x80",
                                             "\xf0\x9f\x98",
                                             "\xe0\x80\xaf",
                                             "\xc3\x28",
                                             "\xf8\x88\x80\x80\x80",
                                             "\xef\xbf\xbd",
                                             "\xf4\x8f\xbf\xbf"};
    const auto text = [&] {
        std::string value;
        for (size_t n = below(10); n > 0; --n) {
            value += pieces[below(pieces.size())];
        }
        return value;
    };
    const auto number = [&] {
        switch (below(3)) {
        case 0: {
            // Edge values around the switch between plain and exponent notation, the extremes of
            // double, negative zero, NaN and negative infinity.
            const double special[] = {0.0,          -0.0,
                                      1.0,          0.1,
                                      1e15,         1e16,
                                      1e-4,         1e-5,
                                      5e-324,       std::numeric_limits<double>::max(),
                                      std::nan(""), -std::numeric_limits<double>::infinity()};
            return special[below(std::size(special))];
        }
        case 1:
            // Reinterprets 64 random bits as a double, which reaches subnormals, NaN payloads and
            // infinities as well as ordinary values.
            return std::bit_cast<double>(random());
        default:
            // Everyday magnitudes with long fractions, the common case for breakdown points.
            return std::uniform_real_distribution<double>(-100, 100)(random);
        }
    };
    // Up to 10^12 milliseconds after t0, about 31.7 years, including sub-second parts that both
    // printers must handle alike.
    const auto time = [&] { return t0 + std::chrono::milliseconds(below(1'000'000'000'000)); };
    const auto rawItem = [&] {
        // Brace initialisation evaluates its elements left to right, so the random draws happen in
        // a fixed order and the records depend only on the seed.
        RawItem item{text(), text(), text(), SourceTier(below(4)), text(), text(),
                     text(), time(), {}};
        for (size_t n = below(4); n > 0; --n) {
            item.meta[text()] = text();
        }
        return item;
    };
    const auto event = [&] {
        CyberEvent event;
        event.id = text();
        event.headline = text();
        event.summary = text();
        event.url = text();
        event.firstSeen = time();
        event.lastUpdated = time();
        event.raisedAt = time();
        for (size_t n = below(3); n > 0; --n) {
            event.sources.push_back(rawItem());
        }
        event.country = below(2) ? std::optional(text()) : std::nullopt;
        event.confirmation = Confirmation(below(4));
        for (size_t n = below(4); n > 0; --n) {
            event.breakdown.lines.push_back({text(), number()});
        }
        event.breakdown.subtotal = number();
        event.breakdown.confirmationMultiplier = number();
        event.breakdown.geoMultiplier = number();
        event.breakdown.floors =
            below(2) ? std::vector{text(), text()} : std::vector<std::string>{};
        event.breakdown.caps = below(2) ? std::vector{text()} : std::vector<std::string>{};
        event.breakdown.total = number();
        event.breakdown.severity = Severity(below(4));
        event.breakdown.whyLine = text();
        event.dismissed = below(2);
        event.dismissedAt = below(2) ? std::optional(time()) : std::nullopt;
        event.lastReminderAt = below(2) ? std::optional(time()) : std::nullopt;
        event.notified = below(2);
        event.notifiedSeverity = below(2) ? std::optional(Severity(below(4))) : std::nullopt;
        return event;
    };
    // 700 records in all, so rare pieces and numbers appear many times; the same vectors feed both
    // printers.
    std::vector<CyberEvent> events(300);
    std::generate(events.begin(), events.end(), event);
    std::vector<CyberEvent> history(100);
    std::generate(history.begin(), history.end(), event);
    std::vector<RawItem> raw(300);
    std::generate(raw.begin(), raw.end(), rawItem);
    // An empty result means the two texts are equal. Otherwise the message shows where they first
    // differ.
    EXPECT_EQ(firstDifference(EventsFile::encode(events, raw, history),
                              libraryText(events, raw, history)),
              "");

    // And a realistic window of generated feed items.
    const auto window = test::ItemGenerator(42).items(2000, t0);
    EXPECT_EQ(firstDifference(EventsFile::encode({}, window, {}), libraryText({}, window, {})), "");

    // And an incident with every optional field, in its sorted place.
    const std::vector<CyberEvent> full = {fullIncident()};
    EXPECT_EQ(firstDifference(EventsFile::encode(full, {}, {}), libraryText(full, {}, {})), "");
}

TEST(EventsFileTest, filesOfThePreviousVersionLoadAndSaveUnchanged) {
    // A file saved earlier, kept as a fixture; loading it must raise no problem, and re-encoding
    // it must reproduce it exactly.
    const std::string written =
        test::readFile(test::fixture("store/WrittenByThePreviousVersion.json"));
    const auto loaded = EventsFile::decodeTolerant(written);
    ASSERT_FALSE(loaded.problem) << loaded.problem->reason;
    // Binding four names requires the contents to have exactly these four members in this order.
    const auto& [events, raw, history, seen] = loaded.contents;
    // The fixture carries no seen entries, so none must be invented.
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(events.size(), 6u);
    EXPECT_EQ(EventsFile::encode(events, raw, history), written);

    // Incidents held as shared entries print the same bytes.
    const auto shared = [](const std::vector<CyberEvent>& list) {
        EventsFile::SharedEvents entries;
        for (const auto& event : list) {
            entries.push_back(std::make_shared<const CyberEvent>(event));
        }
        return entries;
    };
    EXPECT_EQ(EventsFile::encodeShared(shared(events), raw, shared(history)), written);
}

// One bad record

TEST(EventsFileTest, aRecordThatDoesNotDecodeCostsOnlyItself) {
    // Eight records across the three lists, identified by id so the cases can state exactly which
    // ones survive.
    const std::vector<CyberEvent> events = {incident("e1"), incident("e2")};
    const std::vector<CyberEvent> history = {incident("h1"), incident("h2"), incident("h3")};
    const std::vector<RawItem> raw = {item("r1"), item("r2"), item("r3")};
    // Parsing the encoded text gives a JSON tree that each case spoils in place before it is
    // printed again.
    const Json written = Json::parse(EventsFile::encode(events, raw, history));
    struct Case {
        const char* name;
        std::function<void(Json&)> spoil;
        EventsFile::Problem problem;
        std::vector<std::string> ids; // of the records kept, events then history then raw
    };
    // The Problem values compare equal in full. In every case here the third value equals the
    // number of records refused and the fourth the number kept, matching the length of ids.
    const Case cases[] = {
        {"a severity of 7",
         [](Json& j) { j["events"][0]["breakdown"]["severity"] = 7; },
         {Kind::damaged, R"(events[0]: breakdown: "severity" must be an integer from 0 to 3)", 1,
          7},
         {"e2", "h1", "h2", "h3", "r1", "r2", "r3"}},
        {"an unknown tier",
         [](Json& j) { j["raw"][1]["tier"] = "Official"; },
         {Kind::damaged, R"(raw[1]: "tier" has an unknown value: Official)", 1, 7},
         {"e1", "e2", "h1", "h2", "h3", "r1", "r3"}},
        {"a fractional-second date",
         [](Json& j) { j["history"][2]["raisedAt"] = "2026-03-01T08:15:00.5Z"; },
         {Kind::damaged,
          R"(history[2]: "raisedAt" is not a date of the form 2026-03-01T08:15:00Z: )"
          "2026-03-01T08:15:00.5Z",
          1, 7},
         {"e1", "e2", "h1", "h2", "r1", "r2", "r3"}},
        {"two bad records, the first one named",
         [](Json& j) {
             // raw[0] and events[1] are both spoiled, but the reason names events[1]: with sorted
             // keys, events is written before raw.
             j["raw"][0].erase("url");
             j["events"][1]["dismissed"] = "no";
         },
         {Kind::damaged, R"(events[1]: "dismissed" must be a boolean)", 2, 6},
         {"e1", "h1", "h2", "h3", "r2", "r3"}},
        {"a list that is not one",
         [](Json& j) { j["raw"] = Json::object(); },
         {Kind::damaged, R"("raw" must be an array)", 0, 5},
         {"e1", "e2", "h1", "h2", "h3"}},
    };
    // Each case starts again from the unspoiled tree, so spoils never add up across cases.
    for (const auto& c : cases) {
        Json spoiled = written;
        c.spoil(spoiled);
        const auto loaded = EventsFile::decodeTolerant(spoiled.dump());
        EXPECT_EQ(loaded.problem, c.problem) << c.name << ": " << loaded.problem->reason;
        std::vector<std::string> ids;
        // Ids are collected in the order events, history, raw, the order the cases list them in.
        for (const auto* list : {&loaded.contents.events, &loaded.contents.history}) {
            for (const auto& event : *list) {
                ids.push_back(event.id);
            }
        }
        for (const auto& kept : loaded.contents.raw) {
            ids.push_back(kept.id);
        }
        EXPECT_EQ(ids, c.ids) << c.name;
    }
}

// Every cut from zero bytes up to one byte short must be reported as broken and must keep only
// whole records, each equal to its written form.
TEST(EventsFileTest, aFileCutShortAnywhereKeepsEveryRecordBeforeTheCut) {
    const std::vector<CyberEvent> events = {incident("e1", {item("s1"), item("s2")}),
                                            incident("e2")};
    const std::vector<CyberEvent> history = {incident("h1"), fullIncident()};
    const std::vector<RawItem> raw = {item("r1"), item("r2"), item("r3")};
    const std::string text = EventsFile::encode(events, raw, history);
    for (size_t cut = 0; cut < text.size(); ++cut) {
        // substr(0, cut) with cut 0 is the empty text, so the empty-file case is part of the loop.
        const auto loaded = EventsFile::decodeTolerant(text.substr(0, cut));
        ASSERT_TRUE(loaded.problem) << cut;
        EXPECT_EQ(loaded.problem->kind, Kind::broken) << cut;
        const auto& contents = loaded.contents;
        EXPECT_TRUE(isPrefix(contents.events, events)) << cut;
        // Before its key, the history falls back to the incidents, as in the oldest files.
        const bool historyBegun = text.substr(0, cut).find(R"("history":[)") != std::string::npos;
        EXPECT_TRUE(historyBegun ? isPrefix(contents.history, history)
                                 : contents.history == contents.events)
            << cut;
        EXPECT_TRUE(isPrefix(contents.raw, raw)) << cut;
    }

    const auto inSecondRawItem =
        EventsFile::decodeTolerant(text.substr(0, text.rfind(R"({"id":"r2")") + 12));
    EXPECT_EQ(inSecondRawItem.contents.events, events);
    EXPECT_EQ(inSecondRawItem.contents.history, history);
    EXPECT_EQ(inSecondRawItem.contents.raw, std::vector<RawItem>{raw[0]});
    // Nothing was refused; the file ended early with 2 events, 2 history entries and 1 raw item
    // kept, which makes 5.
    EXPECT_EQ(inSecondRawItem.problem,
              (EventsFile::Problem{Kind::broken, "the file ends early", 0, 5}));
}

TEST(EventsFileTest, aDateTheClockCannotHoldCostsItsRecord) {
    const auto path = test::fixture("store/DateBeyondTheClockRange.json");
    // The record holding a date beyond the clock's range is refused on its own, with the same
    // date-format reason used for badly formed dates.
    const auto loaded = EventsFile::load(path);
    ASSERT_TRUE(loaded.problem);
    EXPECT_EQ(loaded.problem->reason, R"(events[0]: "firstSeen" is not a date of the form )"
                                      "2026-03-01T08:15:00Z: 1066-10-14T09:00:00Z");
    EXPECT_TRUE(loaded.contents.events.empty());
    // The same file with a date of this century is valid.
    std::string text = test::readFile(path);
    // Changing only the 10-character date part makes the same file valid, so the date alone caused
    // the refusal.
    text.replace(text.find("1066-10-14"), 10, "2026-02-28");
    EXPECT_EQ(EventsFile::decode(text).events.at(0).firstSeen, utcTime(2026, 2, 28, 9));
}

TEST(EventsFileTest, filesThatCannotBeReadOrHoldNoRecords) {
    TempDir folder;
    const fs::path loop = folder.path() / "loop.json";
    // A link pointing to itself makes opening fail with the system's too-many-links error, whose
    // text becomes the reason.
    fs::create_symlink(loop, loop);
    fs::create_directory(folder.path() / "folder.json");
    const std::string whole = EventsFile::encode({incident("e1")}, {item("r1")}, {});
    struct Case {
        const char* name;
        fs::path path;
        std::optional<EventsFile::Problem> problem;
        size_t events;
    };
    // A missing file gives no problem and no records. Read failures are unreadable, empty or
    // unparsable text is broken, and valid JSON with a wrong shape is damaged. Whitespace alone
    // counts as empty.
    const Case cases[] = {
        {"missing", folder.path() / "missing.json", std::nullopt, 0},
        {"a folder", folder.path() / "folder.json",
         EventsFile::Problem{Kind::unreadable, "Is a directory"}, 0},
        {"a link to itself", loop,
         EventsFile::Problem{Kind::unreadable, "Too many levels of symbolic links"}, 0},
        {"empty", folder.write("empty.json", " \n"),
         EventsFile::Problem{Kind::broken, "the file is empty"}, 0},
        {"not JSON", folder.write("text.json", "events"),
         EventsFile::Problem{Kind::broken, "it is not valid JSON"}, 0},
        {"not an object", folder.write("array.json", "[]"),
         EventsFile::Problem{Kind::damaged, "the events file must be a JSON object"}, 0},
        {"no raw items",
         folder.write("noraw.json", R"({"events":[)" + std::string(incidentJson) + "]}"),
         EventsFile::Problem{Kind::damaged, R"(missing key "raw")", 0, 1}, 1},
        // Readers before this one skipped a byte order mark.
        {"a byte order mark", folder.write("bom.json", "\xEF\xBB\xBF" + whole), std::nullopt, 1},
    };
    for (const auto& c : cases) {
        const auto loaded = EventsFile::load(c.path);
        EXPECT_EQ(loaded.problem, c.problem) << c.name;
        EXPECT_EQ(loaded.contents.events.size(), c.events) << c.name;
    }
}

// First-seen times only date items: they round-trip, and an entry that does not decode costs
// itself without marking the file damaged, so it is never kept beside for it.
TEST(EventsFileTest, firstSeenTimesAreOptionalAndEachBadOneCostsOnlyItself) {
    const TimePoint t = utcTime(2026, 3, 1, 8, 15, 0);
    const std::vector<SeenItem> seen{{"a", t - 1h, t}, {"b", t, t}};
    // Passing seen entries adds a seen key; leaving them out must write no such key at all,
    // checked just below.
    const std::string text = EventsFile::encode({incident("e1")}, {item("r1")}, {}, seen);
    EXPECT_EQ(EventsFile::decode(text).seen, seen);
    EXPECT_EQ(EventsFile::encode({incident("e1")}, {item("r1")}, {}).find("seen"),
              std::string::npos);

    // Of three entries, one lacks fields and has a numeric id and another has a date that does not
    // parse. Both are dropped, only the first is kept, and no problem is reported.
    const auto loaded = EventsFile::decodeTolerant(
        R"({"events": [], "raw": [], "seen": [{"id": "a", "firstSeen": "2026-03-01T07:15:00Z",)"
        R"( "lastSeen": "2026-03-01T08:15:00Z"}, {"id": 3}, {"id": "c", "firstSeen": "soon",)"
        R"( "lastSeen": "2026-03-01T08:15:00Z"}]})");
    EXPECT_EQ(loaded.problem, std::nullopt);
    EXPECT_EQ(loaded.contents.seen, (std::vector<SeenItem>{seen[0]}));
    // A seen value that is null, or an object instead of a list, is also ignored without a problem
    // and yields no entries.
    for (const char* odd : {R"({"events": [], "raw": [], "seen": null})",
                            R"({"events": [], "raw": [], "seen": {"a": 1}})"}) {
        const auto read = EventsFile::decodeTolerant(odd);
        EXPECT_EQ(read.problem, std::nullopt) << odd;
        EXPECT_TRUE(read.contents.seen.empty()) << odd;
    }
}
