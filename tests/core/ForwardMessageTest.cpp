/*
 * Checks how ForwardMessage::build turns one CyberEvent into an HTTP::PostRequest for each
 * ForwardKind. ntfy gets plain text with its metadata in headers, a webhook gets the full JSON
 * record, and Slack and Discord get JSON text escaped for their own markup. One fixture incident
 * carries HTML, Markdown, a mention, a newline and a pipe in its URL, so each test shows which
 * characters a target neutralises. The last test checks the wording testIncident gives for a
 * chosen minimum severity.
 */
#include "forward/ForwardMessage.hpp"

#include "model/RecordJson.hpp"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

const TimePoint now = utcTime(2026, 3, 1, 12);

// Builds a confirmed incident whose headline and why-line hold characters that chat services could
// read as markup, links or mentions, and whose URL has a pipe in its query; callers vary only the
// severity.
CyberEvent incident(Severity severity) {
    CyberEvent event;
    event.id = "ent:widgetco";
    event.headline = "Widget <b>Co</b> & friends breached @everyone *now*\nsecond line";
    event.summary = "Summary text";
    event.url = "https://news.example/widget?a=1|2";
    event.firstSeen = event.lastUpdated = event.raisedAt = now;
    event.confirmation = Confirmation::confirmed;
    event.breakdown.severity = severity;
    event.breakdown.whyLine = "Exploited [in the wild](https://evil.example)";
    return event;
}

// Returns the value of the first header whose name matches exactly, case included. A missing
// header yields the marker "(none)", so it compares as a distinct string instead of aborting the
// test.
std::string header(const HTTP::PostRequest& request, const std::string& name) {
    for (const auto& [key, value] : request.headers) {
        if (key == name) {
            return value;
        }
    }
    return "(none)";
}

} // namespace

TEST(ForwardMessageTest, ntfyGetsTitleMessagePriorityClickAndTags) {
    const HTTP::PostRequest request =
        ForwardMessage::build(ForwardKind::ntfy, incident(Severity::high));
    EXPECT_EQ(request.contentType, "text/plain; charset=utf-8");
    EXPECT_EQ(request.body, "Exploited [in the wild](https://evil.example)");
    // The newline in the headline becomes a space, because a header value must stay on one line;
    // every other character passes through unchanged.
    EXPECT_EQ(header(request, "Title"),
              "Widget <b>Co</b> & friends breached @everyone *now* second line");
    // High maps to priority 4; the loop below covers low as 2, medium as 3 and critical as 5.
    EXPECT_EQ(header(request, "Priority"), "4");
    EXPECT_EQ(header(request, "Tags"), "warning,high");
    EXPECT_EQ(header(request, "Click"), "https://news.example/widget?a=1|2");

    const std::vector<std::pair<Severity, const char*>> priorities = {
        {Severity::low, "2"}, {Severity::medium, "3"}, {Severity::critical, "5"}};
    for (const auto& [severity, priority] : priorities) {
        EXPECT_EQ(header(ForwardMessage::build(ForwardKind::ntfy, incident(severity)), "Priority"),
                  priority);
    }

    // Text beyond ASCII travels as an encoded word; a link that is not a web link is left out.
    CyberEvent other = incident(Severity::critical);
    other.headline = "Café";
    other.url = "javascript:alert(1)";
    const HTTP::PostRequest encoded = ForwardMessage::build(ForwardKind::ntfy, other);
    // The title uses the MIME encoded-word form: the charset, B for base64, then the encoded
    // bytes.
    EXPECT_EQ(header(encoded, "Title"), "=?UTF-8?B?Q2Fmw6k=?=");
    EXPECT_EQ(header(encoded, "Click"), "(none)");
    // Critical gets a different emoji tag from the warning tag that high gets, followed by the
    // severity name.
    EXPECT_EQ(header(encoded, "Tags"), "rotating_light,critical");
}

TEST(ForwardMessageTest, aWebhookGetsTheIncidentRecord) {
    const CyberEvent event = incident(Severity::critical);
    const HTTP::PostRequest request = ForwardMessage::build(ForwardKind::webhook, event);
    EXPECT_EQ(request.contentType, "application/json");
    // The body reads back through RecordJson as an event equal to the one sent, so a webhook loses
    // no field.
    EXPECT_EQ(RecordJson::eventFromJson(Json::parse(request.body)), event);
}

TEST(ForwardMessageTest, chatServicesGetTextTheyCannotReadAsMarkupOrMentions) {
    const Json slack =
        Json::parse(ForwardMessage::build(ForwardKind::slack, incident(Severity::critical)).body);
    // For Slack, angle brackets and ampersands in the headline become entities, and the headline
    // becomes the label of an angle-bracket link. The pipe in the URL is percent-encoded as %7C
    // because a pipe separates the address from its label. The why-line follows on the next line
    // unchanged.
    EXPECT_EQ(slack,
              Json({{"text", "*Critical*: <https://news.example/widget?a=1%7C2|Widget "
                             "&lt;b&gt;Co&lt;/b&gt; &amp; friends breached @everyone *now* "
                             "second line>\nExploited [in the wild](https://evil.example)"}}));

    const Json discord =
        Json::parse(ForwardMessage::build(ForwardKind::discord, incident(Severity::high)).body);
    // For Discord, the characters <, >, *, [, ], ( and ) are backslash-escaped in the text. The
    // URL goes unescaped on its own last line.
    EXPECT_EQ(discord["content"],
              "**High**: Widget \\<b\\>Co\\</b\\> & friends breached @everyone \\*now\\* second "
              "line\nExploited \\[in the wild\\]\\(https://evil.example\\)\n"
              "https://news.example/widget?a=1|2");
    // An empty parse list stops Discord from turning any mention in the text, such as @everyone,
    // into a ping.
    EXPECT_EQ(discord["allowed_mentions"], Json({{"parse", Json::array()}}));

    // A 5000-character why-line must be cut so the content stays under 2000 characters.
    CyberEvent longOne = incident(Severity::low);
    longOne.breakdown.whyLine = std::string(5000, 'w');
    EXPECT_LT(Json::parse(ForwardMessage::build(ForwardKind::discord, longOne).body)["content"]
                  .get<std::string>()
                  .size(),
              2000u);
}

TEST(ForwardMessageTest, theTestIncidentSaysWhatWillArrive) {
    const CyberEvent test = ForwardMessage::testIncident(Severity::medium, now);
    EXPECT_EQ(test.severity(), Severity::medium);
    EXPECT_EQ(test.breakdown.whyLine, "Incidents rated Medium and above will arrive here.");
    // At the top severity the wording drops "and above".
    EXPECT_EQ(ForwardMessage::testIncident(Severity::critical, now).breakdown.whyLine,
              "Critical incidents will arrive here.");
}
