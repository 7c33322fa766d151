/*
 * Turns incidents, source statuses and JSON into terminal text. Widths are counted in UTF-8 code
 * points by displayLength, so padded, fitted and fittedAtWord line up multi-byte texts.
 * incidentLine builds on them to fit a row into Layout::width. Style adds ANSI colour only when it
 * was built with colour on, and text from sources passes through remote() before it is measured or
 * printed.
 */
#include "Format.hpp"
#include "Messages.hpp"

#include "present/IncidentText.hpp"
#include "present/RelativeTime.hpp"
#include "present/SnoozeText.hpp"
#include "scoring/Watchlist.hpp"
#include "text/SafeText.hpp"

#include <algorithm>

namespace korvane::Format {

// With colour on, the text is wrapped in an SGR escape and a reset: code "31" gives ESC[31m, the
// text, then ESC[0m. With colour off no escape bytes are added.
std::string Style::paint(std::string_view text, const char* code) const {
    if (!m_colour) {
        return std::string(text);
    }
    return std::string("\x1b[") + code + "m" + std::string(text) + "\x1b[0m";
}

std::string Style::severity(Severity severity, int width) const {
    std::string label(SeverityInfo::label(severity));
    // Pads before painting, so the escape bytes never count toward the width. A longer label is
    // kept whole, and width 0 leaves it unchanged.
    label.resize(std::max<size_t>(label.size(), size_t(width)), ' ');
    switch (severity) {
    case Severity::low:
        return paint(label, "32");
    case Severity::medium:
        return paint(label, "33");
    case Severity::high:
        return paint(label, "31");
    case Severity::critical:
        return paint(label, "1;31");
    }
    return label;
}

std::string remote(std::string_view text) {
    return SafeText::controlsReplaced(text);
}

std::size_t displayLength(std::string_view text) {
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so a two-byte "é" counts
    // as 1. Malformed sequences are not checked.
    return std::size_t(std::count_if(text.begin(), text.end(),
                                     [](unsigned char c) { return (c & 0xC0) != 0x80; }));
}

std::string padded(std::string text, std::size_t width) {
    const std::size_t length = displayLength(text);
    if (length < width) {
        text.append(width - length, ' ');
    }
    return text;
}

std::string fitted(std::string_view text, std::size_t width) {
    if (displayLength(text) <= width) {
        return std::string(text);
    }
    if (width == 0) {
        return {};
    }
    // Keep width - 1 code points, then the ellipsis.
    std::size_t kept = 0;
    std::size_t end = 0;
    while (end < text.size()) {
        // kept counts lead bytes, and the loop stops on the lead byte of the code point numbered
        // width, so end lands on a character boundary: "abcdef" at width 4 stops at 'd' and
        // returns "abc…".
        if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80 && kept++ == width - 1) {
            break;
        }
        ++end;
    }
    return std::string(text.substr(0, end)) + "…";
}

std::string fittedAtWord(std::string_view text, std::size_t width) {
    if (displayLength(text) <= width) {
        return std::string(text);
    }
    std::string cut = fitted(text, width);
    // Dropping the ellipsis' three bytes leaves the kept prefix. text[cut.size()] below is in
    // range because text is longer than width.
    cut.resize(cut.size() - std::string_view("…").size());
    // Back to the last blank, unless the cut fell on one or that leaves less than half.
    const std::size_t blank = text[cut.size()] == ' ' ? cut.size() : cut.find_last_of(' ');
    // Example: width 10 and cut "abc defghi": the blank at 3 gives 3 * 2 < 10, so the word is cut
    // inside instead.
    if (blank != std::string::npos && displayLength(cut.substr(0, blank)) * 2 >= width) {
        cut.resize(blank);
    }
    // Trailing blanks and separators are dropped so the ellipsis never follows ", " or " -".
    while (!cut.empty() && std::string_view(" ,;:-").find(cut.back()) != std::string_view::npos) {
        cut.pop_back();
    }
    return cut + "…";
}

std::string incidentLine(const CyberEvent& event, TimePoint now, const Style& style,
                         std::string_view locale, const Layout& layout) {
    constexpr std::size_t sourcesWidth = 24;
    constexpr std::size_t shortestHeadline = 20;
    const std::string number = layout.number.empty() ? "" : layout.number + "  ";
    std::string rest = "  " + padded(RelativeTime::format(event.raisedAt, now, locale), 13) + "  ";
    if (layout.withSources) {
        rest +=
            padded(fittedAtWord(remote(IncidentText::sources(event.sourceNames())), sourcesWidth),
                   sourcesWidth) +
            "  ";
    }
    const std::string id = "[" + remote(event.id) + "]";
    std::string marks;
    if (Watchlist::isWatched(event)) {
        marks += Messages::markWatched;
    }
    if (event.isSnoozed(now)) {
        marks +=
            message(Messages::markSnoozed, SnoozeText::wakes(*event.snoozedUntil, now, locale));
    }
    if (event.dismissed) {
        marks += Messages::markDismissed;
    }
    std::string headline = remote(event.headline);
    bool withID = true;
    if (layout.width > 0) {
        // The 8 is the column style.severity pads the label to. tail counts two blanks, the
        // bracketed id and the marks.
        const std::size_t fixed = displayLength(number) + 8 + displayLength(rest);
        const std::size_t tail = 2 + displayLength(id) + displayLength(marks);
        const std::size_t room = layout.width > fixed ? layout.width - fixed : 0;
        // The id goes first: the number names the incident on a terminal.
        withID = room >= tail + shortestHeadline || room >= tail + displayLength(headline);
        // min keeps room minus marks from wrapping below zero. Either way the headline keeps at
        // least shortestHeadline, so a narrow terminal gets an overlong line rather than no
        // headline.
        const std::size_t left = withID ? room - tail : room - std::min(room, displayLength(marks));
        headline = fittedAtWord(headline, std::max(left, shortestHeadline));
    }
    std::string line = number + style.severity(event.severity(), 8) + rest + headline;
    if (withID) {
        line += "  " + style.dim(id);
    }
    return line + (marks.empty() ? "" : style.dim(marks));
}

std::string statusLine(const SourceStatus& status, std::size_t nameWidth, const Style& style) {
    const std::string name = padded(remote(status.name), nameWidth);
    // The names line up whichever word goes first.
    const std::size_t wordWidth =
        std::max(displayLength(Messages::statusFailed), displayLength(Messages::statusOK)) + 2;
    // Each word is padded to the longer of the two plus 2: "failed" is 6, so "ok" gets 6 blanks
    // and every name starts in column 9.
    const auto word = [&](std::string_view text, const char* colour) {
        return style.paint(text, colour) + std::string(wordWidth - displayLength(text), ' ');
    };
    if (!status.ok) {
        return word(Messages::statusFailed, "31") + name + "  " +
               remote(status.lastError.value_or(""));
    }
    return word(Messages::statusOK, "32") + name + "  " +
           message(status.itemCount == 1 ? Messages::itemCountOne : Messages::itemCountMany,
                   status.itemCount) +
           (status.note ? " (" + remote(*status.note) + ")" : "");
}

std::string jsonText(const Json& json) {
    return json.dump(2, ' ', false, Json::error_handler_t::replace);
}

} // namespace korvane::Format
