#include "Format.hpp"

#include "present/IncidentText.hpp"
#include "present/RelativeTime.hpp"
#include "text/SafeText.hpp"

#include <algorithm>

namespace korvane::Format {

std::string Style::paint(std::string_view text, const char* code) const {
    if (!m_colour) {
        return std::string(text);
    }
    return std::string("\x1b[") + code + "m" + std::string(text) + "\x1b[0m";
}

std::string Style::severity(Severity severity, int width) const {
    std::string label(SeverityInfo::label(severity));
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
        if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80 && kept++ == width - 1) {
            break;
        }
        ++end;
    }
    return std::string(text.substr(0, end)) + "…";
}

std::string incidentLine(const CyberEvent& event, TimePoint now, const Style& style,
                         std::string_view locale) {
    return style.severity(event.severity(), 8) + "  " +
           padded(RelativeTime::format(event.raisedAt, now, locale), 13) + "  " +
           padded(remote(IncidentText::sources(event.sourceNames())), 24) + "  " +
           remote(event.headline) + "  " + style.dim("[" + remote(event.id) + "]") +
           (event.dismissed ? style.dim(" (dismissed)") : "");
}

std::string statusLine(const SourceStatus& status, std::size_t nameWidth, const Style& style) {
    const std::string name = padded(remote(status.name), nameWidth);
    if (!status.ok) {
        return style.paint("failed", "31") + "  " + name + "  " +
               remote(status.lastError.value_or(""));
    }
    return style.paint("ok", "32") + "      " + name + "  " + std::to_string(status.itemCount) +
           (status.itemCount == 1 ? " item" : " items") +
           (status.note ? " (" + remote(*status.note) + ")" : "");
}

std::string jsonText(const Json& json) {
    return json.dump(2, ' ', false, Json::error_handler_t::replace);
}

} // namespace korvane::Format
