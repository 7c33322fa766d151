/*
 * Builds RSS 2.0 text for feed tests by string concatenation. Each FeedItem becomes an item
 * element, and each of its non-empty fields becomes an escaped child element; the source element
 * gets a url attribute only when sourceURL is set.
 */
#include "TestFeeds.hpp"

namespace korvane::test {

namespace {

// Works one character at a time, so text that is already escaped is escaped again: "&lt;" becomes
// "&amp;lt;". Apostrophes pass through unchanged.
std::string escaped(const std::string& text) {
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
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// An empty field writes nothing at all, so an item with only a title becomes an item holding just
// its title element.
void element(std::string& out, const std::string& name, const std::string& text) {
    if (!text.empty()) {
        out += "<" + name + ">" + escaped(text) + "</" + name + ">";
    }
}

} // namespace

std::string rssFeed(const std::vector<FeedItem>& items) {
    std::string out = R"(<?xml version="1.0" encoding="UTF-8"?><rss version="2.0"><channel>)"
                      "<title>Test feed</title><link>http://127.0.0.1/</link>";
    for (const FeedItem& item : items) {
        out += "<item>";
        element(out, "title", item.title);
        element(out, "link", item.link);
        element(out, "guid", item.guid);
        element(out, "pubDate", item.pubDate);
        element(out, "description", item.description);
        // Written by hand instead of with element() because the source element can carry the url
        // attribute.
        if (!item.source.empty()) {
            const std::string url =
                item.sourceURL.empty() ? "" : " url=\"" + escaped(item.sourceURL) + "\"";
            out += "<source" + url + ">" + escaped(item.source) + "</source>";
        }
        out += "</item>";
    }
    return out + "</channel></rss>";
}

} // namespace korvane::test
