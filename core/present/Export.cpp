/*
 * Picks incidents from the current list and from history, and writes them as JSON, CSV or
 * Markdown. select merges both lists, keeps one entry per id, applies the filter and orders the
 * entries newest raised first. Each renderer calls facts once per entry to gather CVE ids, the
 * highest EPSS and the latest SSVC decision from the headline and the sources. CSV guards cells
 * that look like spreadsheet formulas, and Markdown escapes remote text so it cannot add
 * formatting. render picks the writer for a Format.
 */
#include "present/Export.hpp"

#include "model/JsonRead.hpp"
#include "model/Region.hpp"
#include "present/HistorySearch.hpp"
#include "text/Decimal.hpp"
#include "text/TextMatch.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <unordered_set>

namespace korvane::Export {

namespace {

std::string lowerASCII(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) {
        // Only ASCII letters change. Other bytes, including parts of UTF-8 sequences, pass through
        // unchanged.
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return out;
}

std::string upperASCII(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    });
    return out;
}

// Locale-independent, so a spreadsheet or a parser always reads a dot.
std::string decimalText(double value) {
    char buffer[32];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 4);
    return std::string(buffer, result.ptr);
}

long long roundedScore(const CyberEvent& incident) {
    const double total = incident.breakdown.total;
    // A NaN or infinite total exports as 0. Other totals round to the nearest integer, with halves
    // away from zero: 2.5 gives 3.
    return std::isfinite(total) ? std::llround(total) : 0;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (const auto& part : parts) {
        if (!text.empty()) {
            text += separator;
        }
        text += part;
    }
    return text;
}

bool passes(const CyberEvent& incident, const Filter& filter,
            const std::vector<std::string>& words) {
    // The comparison is strict, so an incident raised exactly at raisedSince is kept.
    if (filter.raisedSince && incident.raisedAt < *filter.raisedSince) {
        return false;
    }
    if (filter.severity) {
        const Severity severity = incident.severity();
        // With andAbove, the filter relies on Severity's ordering, so "High+" also keeps anything
        // above High.
        const bool ok = filter.severity->andAbove ? severity >= filter.severity->severity
                                                  : severity == filter.severity->severity;
        if (!ok) {
            return false;
        }
    }
    return HistorySearch::matches(incident, words);
}

} // namespace

std::optional<Format> formatNamed(std::string_view name) {
    // Matching is case-insensitive: "JSON", "Csv" and "Markdown" all match, and "md" is an alias
    // for markdown.
    const std::string lower = lowerASCII(name);
    if (lower == "json") {
        return Format::json;
    }
    if (lower == "csv") {
        return Format::csv;
    }
    if (lower == "md" || lower == "markdown") {
        return Format::markdown;
    }
    return std::nullopt;
}

std::optional<SeverityFilter> parseSeverityFilter(std::string_view text) {
    SeverityFilter filter;
    // A single trailing '+' means "this severity and above". "high+" becomes High with andAbove
    // set, while "high++" fails because "high+" names no severity.
    if (text.ends_with('+')) {
        filter.andAbove = true;
        text.remove_suffix(1);
    }
    const std::string lower = lowerASCII(text);
    for (const Severity severity : SeverityInfo::allCases) {
        if (lower == lowerASCII(SeverityInfo::label(severity))) {
            filter.severity = severity;
            return filter;
        }
    }
    return std::nullopt;
}

std::optional<std::chrono::hours> parseAge(std::string_view text) {
    // At least one digit and a unit are needed, so "", "h" and "5" are rejected.
    if (text.size() < 2) {
        return std::nullopt;
    }
    long long hoursPerUnit = 0;
    switch (text.back()) {
    case 'h':
        hoursPerUnit = 1;
        break;
    case 'd':
        hoursPerUnit = 24;
        break;
    case 'w':
        hoursPerUnit = 24 * 7;
        break;
    default:
        return std::nullopt;
    }
    const std::string_view digits = text.substr(0, text.size() - 1);
    long long count = 0;
    // from_chars takes no leading '+' or spaces. The end check rejects leftovers such as "3xd",
    // and the sign check rejects "-1d".
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
    // Beyond a century the instant would leave the clock's range; nothing is that old anyway.
    constexpr long long longest = 100LL * 365 * 24;
    // Dividing the limit by the unit keeps the multiplication below from overflowing. For weeks
    // the limit is 876000 / 168 = 5214, so "5214w" passes and "5215w" fails. "3d" yields 72 hours.
    if (error != std::errc() || end != digits.data() + digits.size() || count < 0 ||
        count > longest / hoursPerUnit) {
        return std::nullopt;
    }
    return std::chrono::hours(count * hoursPerUnit);
}

std::vector<Entry> select(const std::vector<CyberEvent>& current,
                          const std::vector<CyberEvent>& history, const Filter& filter) {
    const std::vector<std::string> words = HistorySearch::words(filter.query);
    std::vector<Entry> entries;
    std::unordered_set<std::string> ids;
    const auto add = [&](const CyberEvent& incident, bool isCurrent) {
        // Current incidents are added first, so when an id is in both lists the current copy wins
        // and is marked current.
        if (ids.insert(incident.id).second) {
            entries.push_back({incident, isCurrent});
        }
    };
    for (const auto& incident : current) {
        add(incident, true);
    }
    for (const auto& incident : history) {
        add(incident, false);
    }
    std::erase_if(entries,
                  [&](const Entry& entry) { return !passes(entry.incident, filter, words); });
    // The stable sort keeps the merge order among incidents with the same raisedAt.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.incident.raisedAt > b.incident.raisedAt;
    });
    return entries;
}

Facts facts(const CyberEvent& incident) {
    Facts result;
    // CVE ids are uppercased before deduplication, so "cve-2024-1" and "CVE-2024-1" count once.
    // They keep first-seen order: headline, then each source's metadata, title and summary.
    const auto addCve = [&result](std::string_view cve) {
        std::string id = upperASCII(cve);
        if (std::find(result.cves.begin(), result.cves.end(), id) == result.cves.end()) {
            result.cves.push_back(std::move(id));
        }
    };
    for (const auto& cve : TextMatch::cveIDs(incident.headline)) {
        addCve(cve);
    }
    for (const RawItem& item : incident.sources) {
        if (const std::string* cve = item.metaValue("cve")) {
            addCve(*cve);
        }
        for (const auto& cve : TextMatch::cveIDs(item.title + " " + item.summary)) {
            addCve(cve);
        }
        if (const std::string* value = item.metaValue("epss")) {
            // A probability: anything outside 0...1 is not one.
            if (const auto epss = Decimal::parse(*value); epss && *epss >= 0 && *epss <= 1) {
                // The highest valid EPSS among the sources wins. Starting from 0.0 is harmless
                // because only non-negative values reach this line.
                result.epss = std::max(result.epss.value_or(0.0), *epss);
            }
        }
        // Items are oldest first, so the last one read is the newest decision.
        if (const std::string* ssvc = item.metaValue("ssvc")) {
            result.ssvc = *ssvc;
            const std::string* time = item.metaValue("ssvcTime");
            // The time is reset when the newest decision has none, so a time never pairs with an
            // older decision.
            result.ssvcTime = time ? std::optional(*time) : std::nullopt;
        }
    }
    return result;
}

// CSV

namespace {

bool startsLikeFormula(std::string_view text) {
    // Cells starting with =, +, -, @, tab or CR could be evaluated by a spreadsheet, so appendCell
    // prefixes them with an apostrophe.
    return !text.empty() &&
           std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

void appendCell(std::string& out, std::string_view text) {
    std::string guarded;
    // The guard goes on before the quoting test, so "=1,2" becomes the quoted cell "'=1,2".
    if (startsLikeFormula(text)) {
        guarded = "'" + std::string(text);
        text = guarded;
    }
    // A cell is quoted only when it holds a comma, quote, CR or LF, and inner quotes are doubled:
    // a"b,c is written as "a""b,c".
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += text;
        return;
    }
    out += '"';
    for (const char c : text) {
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    out += '"';
}

struct Column {
    const char* name;
    std::function<std::string(const Entry&, const Facts&)> value;
    // Number columns skip appendCell, so a negative score such as -3 is not turned into '-3.
    bool number = false; // written by us as a number, never guarded
};

const std::vector<Column>& columns() {
    // Built once on first use. The vector's order fixes both the header and the cell order of
    // every row.
    static const std::vector<Column> all = {
        {"id", [](const Entry& e, const Facts&) { return e.incident.id; }},
        {"severity",
         [](const Entry& e, const Facts&) {
             return std::string(SeverityInfo::label(e.incident.severity()));
         }},
        {"score",
         [](const Entry& e, const Facts&) { return std::to_string(roundedScore(e.incident)); },
         true},
        {"headline", [](const Entry& e, const Facts&) { return e.incident.headline; }},
        {"firstSeen",
         [](const Entry& e, const Facts&) { return IsoDate::format(e.incident.firstSeen); }},
        {"raisedAt",
         [](const Entry& e, const Facts&) { return IsoDate::format(e.incident.raisedAt); }},
        {"lastUpdated",
         [](const Entry& e, const Facts&) { return IsoDate::format(e.incident.lastUpdated); }},
        {"sources",
         [](const Entry& e, const Facts&) { return joined(e.incident.sourceNames(), "; "); }},
        {"confirmation",
         [](const Entry& e, const Facts&) {
             return ConfirmationInfo::label(e.incident.confirmation);
         }},
        {"country", [](const Entry& e, const Facts&) { return e.incident.country.value_or(""); }},
        {"countryName",
         [](const Entry& e, const Facts&) {
             return e.incident.country ? Region::name(*e.incident.country) : std::string();
         }},
        {"whyLine", [](const Entry& e, const Facts&) { return e.incident.breakdown.whyLine; }},
        {"url", [](const Entry& e, const Facts&) { return e.incident.url; }},
        {"cves", [](const Entry&, const Facts& f) { return joined(f.cves, "; "); }},
        {"epss", [](const Entry&, const Facts& f) { return f.epss ? decimalText(*f.epss) : ""; },
         true},
        {"ssvc", [](const Entry&, const Facts& f) { return f.ssvc.value_or(""); }},
        {"ssvcTime", [](const Entry&, const Facts& f) { return f.ssvcTime.value_or(""); }},
        {"current",
         [](const Entry& e, const Facts&) { return std::string(e.current ? "true" : "false"); }},
        {"dismissed",
         [](const Entry& e, const Facts&) {
             return std::string(e.incident.dismissed ? "true" : "false");
         }},
    };
    return all;
}

} // namespace

std::string csv(const std::vector<Entry>& entries) {
    std::string out;
    for (const Column& column : columns()) {
        // Comparing addresses with the first column puts a comma before every column but the
        // first.
        if (&column != &columns().front()) {
            out += ',';
        }
        out += column.name;
    }
    // Rows end in CRLF, as the CSV convention expects.
    out += "\r\n";
    for (const Entry& entry : entries) {
        // Facts are computed once per row and shared by all of its columns.
        const Facts found = facts(entry.incident);
        for (const Column& column : columns()) {
            if (&column != &columns().front()) {
                out += ',';
            }
            const std::string value = column.value(entry, found);
            if (column.number) {
                out += value;
            } else {
                appendCell(out, value);
            }
        }
        out += "\r\n";
    }
    return out;
}

// JSON

std::string json(const std::vector<Entry>& entries, TimePoint exportedAt) {
    Json incidents = Json::array();
    for (const Entry& entry : entries) {
        const CyberEvent& incident = entry.incident;
        const Facts found = facts(incident);
        Json object = {
            {"id", incident.id},
            {"severity", SeverityInfo::label(incident.severity())},
            {"score", roundedScore(incident)},
            {"headline", incident.headline},
            {"firstSeen", IsoDate::format(incident.firstSeen)},
            {"raisedAt", IsoDate::format(incident.raisedAt)},
            {"lastUpdated", IsoDate::format(incident.lastUpdated)},
            {"sources", incident.sourceNames()},
            {"confirmation", ConfirmationInfo::label(incident.confirmation)},
            {"whyLine", incident.breakdown.whyLine},
            {"url", incident.url},
            {"cves", found.cves},
            {"current", entry.current},
            {"dismissed", incident.dismissed},
        };
        // Unlike CSV, which writes empty cells, the optional keys are left out when there is no
        // value.
        if (incident.country) {
            object["country"] = *incident.country;
            object["countryName"] = Region::name(*incident.country);
        }
        if (found.epss) {
            object["epss"] = *found.epss;
        }
        if (found.ssvc) {
            object["ssvc"] = *found.ssvc;
        }
        if (found.ssvcTime) {
            object["ssvcTime"] = *found.ssvcTime;
        }
        incidents.push_back(std::move(object));
    }
    const Json document = {{"exportedAt", IsoDate::format(exportedAt)},
                           {"count", entries.size()},
                           {"incidents", std::move(incidents)}};
    // Indent of two spaces, non-ASCII left unescaped, and invalid UTF-8 replaced instead of making
    // dump throw.
    return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

// Markdown

namespace {

// Remote text stays text: no emphasis, links, HTML or line breaks of its own.
std::string markdownText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Line breaks and tabs become spaces so remote text cannot end the list item or start a
        // new block.
        if (c == '\r' || c == '\n' || c == '\t') {
            out += ' ';
            continue;
        }
        // Each of these punctuation characters gets a backslash, so it shows literally instead of
        // acting as Markdown syntax.
        if (std::string_view("\\`*_[]<>|~#!").find(c) != std::string_view::npos) {
            out += '\\';
        }
        out += c;
    }
    return out;
}

// An autolink, only for http and https; characters that would end it are percent-encoded.
std::optional<std::string> markdownLink(std::string_view url) {
    // Any other scheme gets no link, and the URL is not written at all.
    if (!url.starts_with("https://") && !url.starts_with("http://")) {
        return std::nullopt;
    }
    std::string out = "<";
    for (const char c : url) {
        // Angle brackets, spaces and control bytes would break the autolink, so a space becomes
        // "%20". Bytes from 0x7F up pass through unchanged.
        if (c == '<' || c == '>' || c == ' ' || static_cast<unsigned char>(c) < 0x20) {
            static constexpr char hex[] = "0123456789ABCDEF";
            const auto byte = static_cast<unsigned char>(c);
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out + ">";
}

// "2026-03-01 08:15 UTC"
std::string readableTime(TimePoint time) {
    const std::string iso = IsoDate::format(time);
    // Keeps the date and the hours and minutes of the ISO text, dropping seconds and the zone
    // suffix.
    return iso.substr(0, 10) + " " + iso.substr(11, 5) + " UTC";
}

void appendIncident(std::string& out, const Entry& entry) {
    const CyberEvent& incident = entry.incident;
    const Facts found = facts(incident);
    out += "- **" + markdownText(incident.headline) + "**";
    out += " · " + ConfirmationInfo::label(incident.confirmation);
    if (incident.country) {
        out += " · " + markdownText(Region::name(*incident.country));
    }
    if (incident.dismissed) {
        out += " · dismissed";
    }
    // Two spaces before a newline make a Markdown hard line break. The two-space indent keeps the
    // following lines inside the same list item.
    out += "  \n";
    if (!incident.breakdown.whyLine.empty()) {
        out += "  " + markdownText(incident.breakdown.whyLine) + "  \n";
    }
    std::vector<std::string> details = {"Raised " + readableTime(incident.raisedAt)};
    if (const auto names = incident.sourceNames(); !names.empty()) {
        details.push_back(markdownText(joined(names, ", ")));
    }
    if (!found.cves.empty()) {
        details.push_back(joined(found.cves, ", "));
    }
    if (found.epss) {
        details.push_back("EPSS " + decimalText(*found.epss));
    }
    if (found.ssvc) {
        details.push_back("SSVC " + markdownText(*found.ssvc));
    }
    out += "  " + joined(details, " · ");
    if (const auto link = markdownLink(incident.url)) {
        out += "  \n  " + *link;
    }
    out += "\n";
}

} // namespace

std::string markdown(const std::vector<Entry>& entries, TimePoint exportedAt) {
    std::string out = "# KorvaneDock incident digest\n\n";
    if (entries.empty()) {
        return out + "No incidents. Exported " + readableTime(exportedAt) + ".\n";
    }
    // Entries are expected newest first, as select returns them, so back() gives the oldest raised
    // date and front() the newest.
    out += std::to_string(entries.size()) + (entries.size() == 1 ? " incident" : " incidents") +
           ", raised " + readableTime(entries.back().incident.raisedAt).substr(0, 10) + " to " +
           readableTime(entries.front().incident.raisedAt).substr(0, 10) + ". Exported " +
           readableTime(exportedAt) + ".\n";
    // allCases is walked in reverse so sections run from the highest severity down. Severities
    // with no entries get no heading.
    for (auto severity = SeverityInfo::allCases.rbegin(); severity != SeverityInfo::allCases.rend();
         ++severity) {
        const auto count = std::count_if(entries.begin(), entries.end(), [&](const Entry& entry) {
            return entry.incident.severity() == *severity;
        });
        if (count == 0) {
            continue;
        }
        out += "\n## " + std::string(SeverityInfo::label(*severity)) + " (" +
               std::to_string(count) + ")\n\n";
        // Within a section, entries keep their input order.
        for (const Entry& entry : entries) {
            if (entry.incident.severity() == *severity) {
                appendIncident(out, entry);
            }
        }
    }
    return out;
}

std::string render(Format format, const std::vector<Entry>& entries, TimePoint exportedAt) {
    switch (format) {
    case Format::json:
        return json(entries, exportedAt);
    case Format::csv:
        return csv(entries);
    case Format::markdown:
        return markdown(entries, exportedAt);
    }
    // This return is reached only for a value outside the three Format cases, and it produces
    // empty text.
    return {};
}

} // namespace korvane::Export
