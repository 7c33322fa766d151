/*
 * Downloads one RSS or Atom feed, reads it with FeedParser and converts its entries to RawItems
 * carrying this source's id, name, tier, keyword filter and official flag. Each item is then
 * stamped with the source kind, and with the official mark when the source is official. An empty
 * result counts as an error only when the body is non-empty and does not open like a feed. The
 * skipped-entry note and the feed's title go back through the fetch context.
 */
#include "ingestion/sources/RSSSource.hpp"

#include "fetch/FeedParser.hpp"
#include "fetch/FetchErrors.hpp"
#include "fetch/HTTP.hpp"

#include <algorithm>

namespace korvane {

namespace {

// This is the time limit in seconds handed to HTTP::get for the whole download.
constexpr double timeLimitSeconds = 15;

// The markers are ASCII, so ASCII lower-casing of the opening bytes finds them as well as a full
// decode would.
bool looksLikeFeed(std::string_view body) {
    // substr clips to a shorter body, so only the first 300 bytes at most are searched. An empty
    // body gives an empty head and false.
    std::string head(body.substr(0, 300));
    std::transform(head.begin(), head.end(), head.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return head.find("<rss") != std::string::npos || head.find("<feed") != std::string::npos ||
           head.find("<rdf:rdf") != std::string::npos || head.find("<?xml") != std::string::npos;
}

} // namespace

RSSSource::RSSSource(std::string id, std::string name, std::string url, SourceTier tier,
                     std::vector<std::string> keywordFilter, bool official)
    : m_id(std::move(id))
    , m_name(std::move(name))
    , m_url(std::move(url))
    , m_tier(tier)
    , m_keywordFilter(std::move(keywordFilter))
    , m_official(official)
    , m_kind(SourceKinds::of(m_id, m_name)) {}

std::vector<RawItem> RSSSource::fetch(const FetchContext& context) const {
    const std::string body = HTTP::get(
        m_url, "application/rss+xml, application/atom+xml, application/xml, text/xml, */*",
        timeLimitSeconds, context.stop);
    ParsedFeed feed = FeedParser::read(body);
    // An unreadable feed throws here, before any conversion work is done.
    FeedParser::requireReadable(feed);
    FeedItems converted = FeedParser::toItems(std::move(feed.entries), m_id, m_name, m_tier,
                                              m_keywordFilter, m_official, context.clock.now());
    // An empty body passes as an empty feed, because only a non-empty body that also fails the
    // sniff is rejected.
    if (converted.items.empty() && !body.empty() && !looksLikeFeed(body)) {
        throw HTTPError("Response was not a valid RSS/Atom feed");
    }
    // Only feed.entries was moved into toItems, so the feed's other members are still intact for
    // the note and the title.
    context.addNote(FeedParser::lossNote(feed, converted.untitledEntries));
    context.reportTitle(std::move(feed.title));
    for (RawItem& item : converted.items) {
        item.facts.source = m_kind;
        if (m_official) {
            item.markOfficial();
        }
    }
    return std::move(converted.items);
}

} // namespace korvane
