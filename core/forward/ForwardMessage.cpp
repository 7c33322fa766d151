/*
 * Turns an incident into the HTTP POST that each kind of target expects. build picks one of four
 * formatters. Each formatter takes the headline and the message text (the why line, else the
 * summary, else the headline), flattens and shortens them with oneLine and cut, and escapes them
 * for the target's format: base64 encoded words in ntfy headers, entity escapes for Slack,
 * backslashes for Discord. The webhook form is the incident's JSON record.
 */
#include "forward/ForwardMessage.hpp"

#include "model/RecordJson.hpp"

#include <algorithm>
#include <array>

namespace korvane::ForwardMessage {

namespace {

// Discord refuses longer messages; the others are kept short too.
constexpr std::size_t longestText = 1900;

bool isHttpLink(std::string_view url) {
    return url.starts_with("https://") || url.starts_with("http://");
}

// At most `limit` bytes, never half a UTF-8 character, with "…" when cut.
std::string cut(std::string text, std::size_t limit) {
    if (text.size() <= limit) {
        return text;
    }
    std::size_t end = limit;
    // Steps back over UTF-8 continuation bytes (10xxxxxx), so the cut falls at the start of a
    // character. With limit 5 and "abcdé", where é is bytes 4 and 5, text[5] is a continuation
    // byte, end becomes 4, and the result is "abcd…".
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    text.resize(end);
    return text + "…";
}

std::string oneLine(std::string_view text) {
    std::string out(text);
    // Tabs and line breaks become blanks, so a headline cannot span several lines in a header or a
    // message.
    std::replace_if(
        out.begin(), out.end(), [](char c) { return c == '\r' || c == '\n' || c == '\t'; }, ' ');
    return out;
}

std::string messageText(const CyberEvent& incident) {
    // The text shown under the headline: the why line, else the summary, else the headline itself.
    if (!incident.breakdown.whyLine.empty()) {
        return incident.breakdown.whyLine;
    }
    return incident.summary.empty() ? incident.headline : incident.summary;
}

std::string base64(std::string_view bytes) {
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    // Each group of three bytes becomes four characters. A short last group is padded with zero
    // bytes, and its missing characters become "=": "Ma" (0x4D 0x61) gives value 0x4D6100 and the
    // output "TWE=".
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = std::min<std::size_t>(3, bytes.size() - i);
        unsigned value = 0;
        for (std::size_t j = 0; j < 3; ++j) {
            value = (value << 8) | (j < left ? static_cast<unsigned char>(bytes[i + j]) : 0U);
        }
        for (std::size_t j = 0; j < 4; ++j) {
            out += j <= left ? alphabet[(value >> (18 - 6 * j)) & 0x3F] : '=';
        }
    }
    return out;
}

// Header values are ASCII; other text travels as an RFC 2047 encoded word, which ntfy decodes.
std::string headerText(const std::string& text) {
    const bool ascii = std::all_of(text.begin(), text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // Text that holds "=?" is encoded even when it is ASCII, so the receiver cannot read part of
    // it as an encoded word.
    if (ascii && text.find("=?") == std::string::npos) {
        return text;
    }
    return "=?UTF-8?B?" + base64(text) + "?=";
}

HTTP::PostRequest ntfy(const CyberEvent& incident) {
    // Priority 2 (low) to 5 (urgent), and an emoji tag, by severity.
    static constexpr std::array<const char*, 4> priorities = {"2", "3", "4", "5"};
    static constexpr std::array<const char*, 4> emoji = {
        "information_source", "large_orange_diamond", "warning", "rotating_light"};
    // The severity's number indexes both four-entry tables, so priority and emoji rise together;
    // the tag also carries the severity label in lower case.
    const auto level = static_cast<std::size_t>(SeverityInfo::number(incident.severity()));
    std::string severityTag(SeverityInfo::label(incident.severity()));
    std::transform(severityTag.begin(), severityTag.end(), severityTag.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });

    HTTP::PostRequest request;
    request.contentType = "text/plain; charset=utf-8";
    request.body = cut(messageText(incident), longestText);
    request.headers = {{"Title", headerText(cut(oneLine(incident.headline), 250))},
                       {"Priority", priorities[level]},
                       {"Tags", std::string(emoji[level]) + "," + severityTag}};
    // Only http and https addresses become a click link.
    if (isHttpLink(incident.url)) {
        request.headers.emplace_back("Click", incident.url);
    }
    return request;
}

HTTP::PostRequest webhook(const CyberEvent& incident) {
    // The JSON record is sent whole, with none of the cutting the text forms get.
    return {compactText(RecordJson::toJson(incident)), "application/json", {}};
}

// Slack's mrkdwn: "&", "<" and ">" are the only characters it reads as markup.
std::string slackText(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// A link target may not hold the characters that end a Slack link.
std::string slackLinkTarget(std::string_view url) {
    std::string out;
    for (const char c : url) {
        switch (c) {
        case '|':
            out += "%7C";
            break;
        case '<':
            out += "%3C";
            break;
        case '>':
            out += "%3E";
            break;
        default:
            out += c;
        }
    }
    return out;
}

HTTP::PostRequest slack(const CyberEvent& incident) {
    const std::string severity(SeverityInfo::label(incident.severity()));
    const std::string headline = slackText(cut(oneLine(incident.headline), 300));
    std::string text = "*" + severity + "*: ";
    // The headline becomes the link text of "<target|text>"; slackLinkTarget keeps a "|" or ">" in
    // the address from ending the link early.
    text += isHttpLink(incident.url) ? "<" + slackLinkTarget(incident.url) + "|" + headline + ">"
                                     : headline;
    text += "\n" + slackText(cut(oneLine(messageText(incident)), longestText));
    const Json body = {{"text", text}};
    return {compactText(body), "application/json", {}};
}

// Discord's markdown characters, escaped so remote text cannot format or mask a link.
std::string discordText(std::string_view text) {
    std::string out;
    for (const char c : text) {
        // Each markdown character gets a backslash, so "**x**" arrives as "\*\*x\*\*" and shows
        // literally.
        if (std::string_view("\\*_~`|>[]()#<").find(c) != std::string_view::npos) {
            out += '\\';
        }
        out += c;
    }
    return out;
}

HTTP::PostRequest discord(const CyberEvent& incident) {
    const std::string severity(SeverityInfo::label(incident.severity()));
    std::string content = "**" + severity +
                          "**: " + discordText(cut(oneLine(incident.headline), 300)) + "\n" +
                          discordText(cut(oneLine(messageText(incident)), 1200));
    // An address of 400 bytes or more is left out rather than cut.
    if (isHttpLink(incident.url) && incident.url.size() < 400) {
        content += "\n" + incident.url;
    }
    // No @everyone, @here, role or user pings, whatever the text holds.
    const Json body = {{"content", content}, {"allowed_mentions", {{"parse", Json::array()}}}};
    return {compactText(body), "application/json", {}};
}

} // namespace

HTTP::PostRequest build(ForwardKind kind, const CyberEvent& incident) {
    switch (kind) {
    case ForwardKind::ntfy:
        return ntfy(incident);
    case ForwardKind::webhook:
        return webhook(incident);
    case ForwardKind::slack:
        return slack(incident);
    case ForwardKind::discord:
        return discord(incident);
    }
    // Reached only for a value outside the four enumerators.
    return webhook(incident);
}

CyberEvent testIncident(Severity severity, TimePoint now) {
    CyberEvent incident;
    incident.id = "korvane-test";
    incident.headline = "KorvaneDock test: forwarding works";
    incident.summary = "A test message from KorvaneDock.";
    incident.firstSeen = now;
    incident.lastUpdated = now;
    incident.raisedAt = now;
    incident.confirmation = Confirmation::unconfirmed;
    incident.breakdown.severity = severity;
    // The why line becomes the message text in every format.
    incident.breakdown.whyLine = severity == Severity::critical
                                     ? "Critical incidents will arrive here."
                                     : "Incidents rated " +
                                           std::string(SeverityInfo::label(severity)) +
                                           " and above will arrive here.";
    return incident;
}

} // namespace korvane::ForwardMessage
