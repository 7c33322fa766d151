/*
 * Tests Export, which selects incidents from the current set and from history, parses command-line
 * filter texts, and writes incidents as CSV, JSON and Markdown. Builders make incidents whose ages
 * count back from a fixed now, so every timestamp is known. hostile() carries formula-like,
 * quoted, comma, newline and markup text, so each format's escaping can be checked. The CSV output
 * is also read back with Python's strict csv reader when python3 is available.
 */
#include "present/Export.hpp"

#include "model/JsonRead.hpp"

#include "TestSupport.hpp"

#include <gtest/gtest.h>

#include <cstdio>

using namespace korvane;
using namespace std::chrono_literals;
using korvane::test::TempDir;

namespace {

// All incident and item times are offsets back from this instant.
const TimePoint now = utcTime(2026, 3, 1, 12);

RawItem item(const std::string& id, const std::string& source, const std::string& title,
             TimePoint published, Meta meta = {}) {
    return RawItem{id,
                   "src",
                   source,
                   SourceTier::press,
                   title,
                   "",
                   "https://news.example/" + id,
                   published,
                   std::move(meta)};
}

// firstSeen, lastUpdated and raisedAt are all set to now - age. The total of 40.4 shows up as a
// score of 40 in CSV and JSON.
CyberEvent incident(const std::string& id, Severity severity, std::chrono::hours age,
                    std::vector<RawItem> sources = {}) {
    CyberEvent event;
    event.id = id;
    event.headline = "Incident " + id;
    event.url = "https://news.example/" + id;
    event.sources = std::move(sources);
    event.firstSeen = event.lastUpdated = event.raisedAt = now - age;
    event.confirmation = Confirmation::reported;
    event.breakdown.severity = severity;
    event.breakdown.total = 40.4;
    return event;
}

// An incident whose remote texts try everything a CSV cell or a digest line can break on.
CyberEvent hostile() {
    // The id contains '=' but does not start with it, so CSV leaves it unprefixed. Item a has one
    // CVE in its meta and another, in lower case, in its title. Item b is newer and carries its
    // own EPSS value.
    CyberEvent event = incident("rss:=1+1", Severity::critical, 2h,
                                {item("a", "@Wire, Inc.", "Exploited cve-2026-0001 in Widget",
                                      now - 5h, {{"cve", "CVE-2026-0002"}, {"epss", "0.4100"}}),
                                 item("b", "Bulletin", "Widget flaw", now - 3h,
                                      {{"epss", "0.9731"},
                                       {"ssvc", "active,yes,total"},
                                       {"ssvcTime", "2026-03-01T09:00:00Z"}})});
    event.headline = "=HYPERLINK(\"https://evil.example\",\"Click\") \"quoted\", and\nbroken";
    event.breakdown.whyLine = "-2+3 *bold* [link](https://evil.example) <b>";
    event.country = "AU";
    // The space and '>' in this URL come out percent-encoded in the Markdown link.
    event.url = "https://news.example/a b>c";
    event.confirmation = Confirmation::confirmed;
    return event;
}

// Current entries get a trailing '*', so one string per entry shows both the order and the flag.
std::vector<std::string> ids(const std::vector<Export::Entry>& entries) {
    std::vector<std::string> result;
    for (const auto& entry : entries) {
        result.push_back(entry.incident.id + (entry.current ? "*" : ""));
    }
    return result;
}

// The rows Python's csv module reads from the text, as JSON; absent without python3.
std::optional<Json> readByPython(const std::string& csvText) {
    const TempDir dir;
    const auto path = dir.write("export.csv", csvText);
    const std::string command = "python3 -c 'import csv, json, sys\n"
                                "with open(sys.argv[1], newline=\"\", encoding=\"utf-8\") as f:\n"
                                "    print(json.dumps(list(csv.reader(f, strict=True))))' " +
                                path.string() + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        return std::nullopt;
    }
    std::string output;
    char buffer[4096];
    // The loop stops when fread returns 0, at end of output or on error.
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
        output.append(buffer, n);
    }
    if (::pclose(pipe) != 0) {
        if (output.find("not found") != std::string::npos) {
            return std::nullopt;
        }
        ADD_FAILURE() << output;
        return Json();
    }
    return Json::parse(output);
}

} // namespace

TEST(ExportTest, currentIncidentsAndHistoryMergeNewestFirstAndFilter) {
    CyberEvent storedHigh = incident("high", Severity::high, 3h);
    CyberEvent currentHigh = storedHigh;
    currentHigh.headline = "High, as it is now";
    const std::vector<CyberEvent> current = {currentHigh,
                                             incident("crit", Severity::critical, 50h)};
    const std::vector<CyberEvent> history = {incident("med", Severity::medium, 1h), storedHigh,
                                             incident("low", Severity::low, 24h * 20)};

    // With an empty filter, history and current merge by id. The current copy replaces the stored
    // one and is marked. Order is newest raisedAt first: med 1 h, high 3 h, crit 50 h, low 480 h.
    const auto all = Export::select(current, history, {});
    EXPECT_EQ(ids(all), (std::vector<std::string>{"med", "high*", "crit*", "low"}));
    EXPECT_EQ(all[1].incident.headline, "High, as it is now");

    struct Case {
        const char* name;
        Export::Filter filter;
        std::vector<std::string> ids;
    };
    const std::vector<Case> cases = {
        {"since two days", {now - 48h, {}, ""}, {"med", "high*"}},
        {"high and above",
         {{}, Export::SeverityFilter{Severity::high, true}, ""},
         {"high*", "crit*"}},
        {"exactly medium", {{}, Export::SeverityFilter{Severity::medium, false}, ""}, {"med"}},
        {"words", {{}, {}, "HIGH now"}, {"high*"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ids(Export::select(current, history, c.filter)), c.ids) << c.name;
    }
}

TEST(ExportTest, commandLineFilterTexts) {
    // Days and weeks convert to hours: 7 d is 168 h and 2 w is 336 h.
    EXPECT_EQ(Export::parseAge("7d"), std::chrono::hours(168));
    EXPECT_EQ(Export::parseAge("12h"), std::chrono::hours(12));
    EXPECT_EQ(Export::parseAge("2w"), std::chrono::hours(336));
    // Refused inputs: empty, no number, no unit, an unknown unit, a sign, a fraction, an inner
    // space, and a count too large to hold.
    for (const char* refused : {"", "d", "7", "7m", "-1d", "1.5d", "7 d", "99999999999w"}) {
        EXPECT_FALSE(Export::parseAge(refused)) << refused;
    }
    // Severity names are matched regardless of case, and a trailing '+' sets andAbove.
    const auto highUp = Export::parseSeverityFilter("HIGH+");
    ASSERT_TRUE(highUp);
    EXPECT_EQ(highUp->severity, Severity::high);
    EXPECT_TRUE(highUp->andAbove);
    EXPECT_FALSE(Export::parseSeverityFilter("critical")->andAbove);
    EXPECT_FALSE(Export::parseSeverityFilter("severe+"));
    EXPECT_FALSE(Export::parseSeverityFilter("+"));
    EXPECT_EQ(Export::formatNamed("md"), Export::Format::markdown);
    EXPECT_FALSE(Export::formatNamed("xlsx"));
}

TEST(ExportTest, factsComeFromEveryItemOnceNewestDecisionFirst) {
    // Facts gather every source item's meta, and CVE ids also found in titles.
    const Export::Facts facts = Export::facts(hostile());
    // Each CVE appears once. The meta CVE comes first, then the one from item a's title, now in
    // upper case.
    EXPECT_EQ(facts.cves, (std::vector<std::string>{"CVE-2026-0002", "CVE-2026-0001"}));
    // The EPSS value from item b (3 h old) wins over item a's value (5 h old).
    EXPECT_EQ(facts.epss, 0.9731);
    EXPECT_EQ(facts.ssvc, "active,yes,total");
    EXPECT_EQ(facts.ssvcTime, "2026-03-01T09:00:00Z");

    const Export::Facts none = Export::facts(incident("plain", Severity::low, 1h));
    EXPECT_TRUE(none.cves.empty());
    EXPECT_FALSE(none.epss || none.ssvc || none.ssvcTime);
}

TEST(ExportTest, csvQuotesPerRfc4180AndNeverStartsACellLikeAFormula) {
    const std::vector<Export::Entry> entries = {{hostile(), true},
                                                {incident("plain", Severity::low, 30h), false}};
    const std::string text = Export::csv(entries);
    // The header names 19 columns, and each row ends with CRLF.
    EXPECT_EQ(text.substr(0, text.find("\r\n")),
              "id,severity,score,headline,firstSeen,raisedAt,lastUpdated,sources,confirmation,"
              "country,countryName,whyLine,url,cves,epss,ssvc,ssvcTime,current,dismissed");
    // Absent values are empty cells. The times are now - 30 h, and current and dismissed are
    // written as false.
    EXPECT_NE(text.find("\r\nplain,Low,40,Incident plain,2026-02-28T06:00:00Z,"
                        "2026-02-28T06:00:00Z,2026-02-28T06:00:00Z,,Reported,,,,"
                        "https://news.example/plain,,,,,false,false\r\n"),
              std::string::npos);

    const auto rows = readByPython(text);
    if (!rows) {
        GTEST_SKIP() << "python3 is not installed";
    }
    ASSERT_EQ(rows->size(), 3u);
    const Json& row = (*rows)[1];
    ASSERT_EQ(row.size(), 19u);
    EXPECT_EQ(row[0], "rss:=1+1");
    // The cell starts with '=', so it gains a leading apostrophe, while its quotes, comma and
    // newline survive CSV quoting.
    EXPECT_EQ(row[3], "'=HYPERLINK(\"https://evil.example\",\"Click\") \"quoted\", and\nbroken");
    // Sources are joined with "; ", and the cell gets an apostrophe because it starts with '@'.
    EXPECT_EQ(row[7], "'@Wire, Inc.; Bulletin");
    // The country code AU is written as its name in countryName.
    EXPECT_EQ(row[10], "Australia");
    // A leading '-' also counts as formula-like and gets the apostrophe.
    EXPECT_EQ(row[11], "'-2+3 *bold* [link](https://evil.example) <b>");
    EXPECT_EQ(row[13], "CVE-2026-0002; CVE-2026-0001");
    EXPECT_EQ(row[14], "0.9731");
    EXPECT_EQ(row[15], "active,yes,total");
    EXPECT_EQ(row[17], "true");
}

TEST(ExportTest, jsonHoldsEveryReportFieldAndLeavesOutWhatIsUnknown) {
    const Json document = Json::parse(
        Export::json({{hostile(), true}, {incident("plain", Severity::low, 30h), false}}, now));
    // exportedAt is the now passed to json, not the wall clock.
    EXPECT_EQ(document["exportedAt"], "2026-03-01T12:00:00Z");
    EXPECT_EQ(document["count"], 2);
    const Json& first = document["incidents"][0];
    EXPECT_EQ(first["severity"], "Critical");
    EXPECT_EQ(first["score"], 40);
    EXPECT_EQ(first["sources"], Json({"@Wire, Inc.", "Bulletin"}));
    EXPECT_EQ(first["confirmation"], "Confirmed");
    EXPECT_EQ(first["country"], "AU");
    EXPECT_EQ(first["cves"], Json({"CVE-2026-0002", "CVE-2026-0001"}));
    EXPECT_EQ(first["epss"], 0.9731);
    EXPECT_EQ(first["ssvc"], "active,yes,total");
    // raisedAt is now - 2 h, as set by hostile().
    EXPECT_EQ(first["raisedAt"], "2026-03-01T10:00:00Z");
    EXPECT_EQ(first["current"], true);
    const Json& second = document["incidents"][1];
    // Unknown fields are left out entirely rather than written as null.
    for (const char* absent : {"country", "countryName", "epss", "ssvc", "ssvcTime"}) {
        EXPECT_FALSE(second.contains(absent)) << absent;
    }
}

TEST(ExportTest, markdownIsAShortDigestBySeverityWithRemoteTextKeptPlain) {
    CyberEvent other = incident("plain", Severity::low, 30h, {item("c", "Wire", "x", now - 30h)});
    other.url = "javascript:alert(1)";
    other.dismissed = true;
    // Sections go by severity, highest first, each with a count. The headline's newline becomes a
    // space. Markdown specials in the why line are backslash-escaped. The safe URL is
    // percent-encoded inside angle brackets, while the javascript: URL is left out and the
    // dismissed flag is shown instead. Lines end in two spaces to force Markdown line breaks. The
    // raised range runs from the earliest raisedAt date to the latest.
    EXPECT_EQ(Export::markdown({{hostile(), true}, {other, false}}, now),
              "# KorvaneDock incident digest\n"
              "\n"
              "2 incidents, raised 2026-02-28 to 2026-03-01. Exported 2026-03-01 12:00 UTC.\n"
              "\n"
              "## Critical (1)\n"
              "\n"
              "- **=HYPERLINK(\"https://evil.example\",\"Click\") \"quoted\", and broken** · "
              "Confirmed · Australia  \n"
              "  -2+3 \\*bold\\* \\[link\\](https://evil.example) \\<b\\>  \n"
              "  Raised 2026-03-01 10:00 UTC · @Wire, Inc., Bulletin · CVE-2026-0002, "
              "CVE-2026-0001 · EPSS 0.9731 · SSVC active,yes,total  \n"
              "  <https://news.example/a%20b%3Ec>\n"
              "\n"
              "## Low (1)\n"
              "\n"
              "- **Incident plain** · Reported · dismissed  \n"
              "  Raised 2026-02-28 06:00 UTC · Wire\n");
    // With no entries, the digest keeps only the title and a "No incidents." line.
    EXPECT_EQ(Export::markdown({}, now),
              "# KorvaneDock incident digest\n\nNo incidents. Exported 2026-03-01 12:00 UTC.\n");
}
