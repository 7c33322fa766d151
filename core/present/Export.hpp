#pragma once

#include "model/CyberEvent.hpp"
#include "runtime/Time.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Incidents written out for a report: JSON, CSV (RFC 4180, safe to open in a spreadsheet) or a
// short Markdown digest.
namespace korvane::Export {

enum class Format { json, csv, markdown };

// "json", "csv", "md" or "markdown".
std::optional<Format> formatNamed(std::string_view name);

struct SeverityFilter {
    Severity severity = Severity::low;
    bool andAbove = false;
};

// "high" (exactly High) or "high+" (High and above), in any letter case.
std::optional<SeverityFilter> parseSeverityFilter(std::string_view text);
// A whole number of hours, days or weeks: "12h", "7d", "2w".
std::optional<std::chrono::hours> parseAge(std::string_view text);

struct Filter {
    std::optional<TimePoint> raisedSince;
    std::optional<SeverityFilter> severity;
    // Words that must all occur, as in the history search.
    std::string query;
};

struct Entry {
    CyberEvent incident;
    bool current = false; // among the current incidents, not only in the history
};

// The current incidents and the history as one list, each id once (the current form wins),
// newest raised first, with the filter applied.
std::vector<Entry> select(const std::vector<CyberEvent>& current,
                          const std::vector<CyberEvent>& history, const Filter& filter);

// What the incident's items tell about its vulnerabilities.
struct Facts {
    std::vector<std::string> cves;   // upper case, each once, in order of appearance
    std::optional<double> epss;      // the highest of its items
    std::optional<std::string> ssvc; // the newest item's decision, e.g. "active,yes,total"
    std::optional<std::string> ssvcTime;
};
Facts facts(const CyberEvent& incident);

// A header row and one row per entry, CRLF line ends. Text cells that a spreadsheet would take
// for a formula (starting with = + - @, a tab or a carriage return) start with an apostrophe.
std::string csv(const std::vector<Entry>& entries);
std::string json(const std::vector<Entry>& entries, TimePoint exportedAt);
std::string markdown(const std::vector<Entry>& entries, TimePoint exportedAt);
std::string render(Format format, const std::vector<Entry>& entries, TimePoint exportedAt);

} // namespace korvane::Export
