#pragma once

#include "model/CyberEvent.hpp"
#include "model/JsonRead.hpp"
#include "model/SourceStatus.hpp"

#include <cstddef>
#include <string>
#include <string_view>

// How the commands print incidents, statuses and notifications.
namespace korvane::Format {

// ANSI colours for a terminal; plain text otherwise.
class Style {
public:
    explicit Style(bool colour)
        : m_colour(colour) {}

    std::string paint(std::string_view text, const char* code) const;
    // The severity's label in its colour, padded to width.
    std::string severity(Severity severity, int width = 0) const;
    std::string dim(std::string_view text) const { return paint(text, "2"); }

private:
    bool m_colour;
};

// Text that came from a source, as it may reach a terminal: every control character that got
// this far (an old events file, a score input) shown as U+FFFD, line breaks as blanks. Every
// remote text the commands print goes through here.
std::string remote(std::string_view text);

// Number of code points, so multi-byte texts line up.
std::size_t displayLength(std::string_view text);
std::string padded(std::string text, std::size_t width);
// The text cut to width code points, ending in "…" when something was cut.
std::string fitted(std::string_view text, std::size_t width);

// The text cut to at most width code points at a word boundary, ending in "…" when something
// was cut; a single word longer than width is cut inside.
std::string fittedAtWord(std::string_view text, std::size_t width);

// How a table of incidents is laid out.
struct Layout {
    std::string number;    // the row's short number, right-aligned; "" for none
    std::size_t width = 0; // the terminal's columns; 0 for no limit (not a terminal)
    bool withSources = true;
};

// One incident as list prints it: number, severity, age (in the locale's words), sources,
// headline, id, then "(watched)", "(snoozed, wakes in 3 hr.)" and "(dismissed)" as they apply; no
// newline. Within a width the headline is cut at a word, then the id left out.
std::string incidentLine(const CyberEvent& event, TimePoint now, const Style& style,
                         std::string_view locale, const Layout& layout = {});

// One source after a scan: "ok" with its item count and any note, or "failed" with its error; no
// newline.
std::string statusLine(const SourceStatus& status, std::size_t nameWidth, const Style& style);

std::string jsonText(const Json& json);

} // namespace korvane::Format
