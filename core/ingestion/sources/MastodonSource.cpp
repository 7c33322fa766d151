/*
 * Reads one Mastodon account's public RSS feed and keeps the posts that Keywords::mentionsSecurity
 * accepts. fetch builds the feed URL from scheme, instance and user, and converts entries to
 * social items with FeedParser::toItems. It reports losses through context.addNote, then filters
 * the items, shortens long titles and tags each kept item with the source kind.
 */
#include "ingestion/sources/MastodonSource.hpp"

#include "fetch/FeedParser.hpp"
#include "fetch/HTTP.hpp"
#include "fetch/Keywords.hpp"
#include "text/TextClean.hpp"

namespace korvane {

namespace {

constexpr double timeLimitSeconds = 15;
constexpr std::size_t titleLimit = 200;

} // namespace

MastodonSource::MastodonSource(std::string id, std::string name, std::string instance,
                               std::string user, std::string scheme)
    : m_id(std::move(id))
    , m_name(std::move(name))
    , m_instance(std::move(instance))
    , m_user(std::move(user))
    , m_scheme(std::move(scheme))
    , m_kind(SourceKinds::of(m_id, m_name)) {}

std::vector<RawItem> MastodonSource::fetch(const FetchContext& context) const {
    const std::string body =
        HTTP::get(m_scheme + "://" + m_instance + "/@" + m_user + ".rss",
                  "application/rss+xml, application/xml", timeLimitSeconds, context.stop);
    ParsedFeed feed = FeedParser::read(body);
    FeedParser::requireReadable(feed);
    FeedItems converted = FeedParser::toItems(std::move(feed.entries), m_id, m_name,
                                              SourceTier::social, {}, false, context.clock.now());
    context.addNote(FeedParser::lossNote(feed, converted.untitledEntries));
    std::vector<RawItem> kept;
    for (RawItem& item : converted.items) {
        // Title and summary are tested as one text, joined by a space.
        if (!Keywords::mentionsSecurity(item.title + " " + item.summary)) {
            continue;
        }
        // A title longer than 200 as TextClean::prefix counts becomes its first 199 followed by an
        // ellipsis, so the result stays at 200.
        if (TextClean::prefix(item.title, titleLimit).size() < item.title.size()) {
            item.title = TextClean::prefix(item.title, titleLimit - 1) + "…";
        }
        item.facts.source = m_kind;
        kept.push_back(std::move(item));
    }
    return kept;
}

} // namespace korvane
