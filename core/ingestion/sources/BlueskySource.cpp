/*
 * Turns one Bluesky account's author feed into social-tier items. fetch downloads the feed URL
 * built in the constructor and passes the body to parse through RemoteJson::readFetched. parse
 * keeps the account's own posts whose text mentions a security keyword, and from each builds a
 * title, a summary and a web link to the post. m_kind is worked out once from the id and name and
 * set on every item.
 */
#include "ingestion/sources/BlueskySource.hpp"

#include "fetch/FetchErrors.hpp"
#include "fetch/HTTP.hpp"
#include "fetch/Keywords.hpp"
#include "fetch/URL.hpp"
#include "ingestion/sources/RemoteJson.hpp"
#include "text/DateParsing.hpp"
#include "text/TextClean.hpp"

#include <utility>

namespace korvane {

namespace {

// A text over titleLimit is cut to one less than the limit and gets an ellipsis appended; the
// summary is cut to summaryLimit with no mark.
constexpr std::size_t titleLimit = 200;
constexpr std::size_t summaryLimit = 400;

// The last non-empty piece of "at://did/collection/key"; the whole uri when it has none.
std::string_view recordKey(std::string_view uri) {
    std::string_view rest = uri;
    while (!rest.empty() && rest.back() == '/') {
        rest.remove_suffix(1);
    }
    if (rest.empty()) {
        return uri;
    }
    const std::size_t slash = rest.rfind('/');
    return slash == std::string_view::npos ? rest : rest.substr(slash + 1);
}

std::string title(const std::string& text) {
    // prefix returning the whole text means it already fits, so it is returned unchanged with no
    // ellipsis.
    if (TextClean::prefix(text, titleLimit).size() == text.size()) {
        return text;
    }
    return TextClean::prefix(text, titleLimit - 1) + "\u2026";
}

} // namespace

BlueskySource::BlueskySource(std::string id, std::string name, std::string handle,
                             const Endpoints& endpoints)
    : m_id(std::move(id))
    , m_name(std::move(name))
    , m_handle(std::move(handle))
    , m_feedURL(endpoints.bluesky + "/xrpc/app.bsky.feed.getAuthorFeed?actor=" +
                URL::encodeQueryComponent(m_handle) + "&limit=30&filter=posts_no_replies")
    , m_site(endpoints.blueskySite)
    , m_kind(SourceKinds::of(m_id, m_name)) {}

std::vector<RawItem> BlueskySource::fetch(const FetchContext& context) const {
    const std::string body = HTTP::get(m_feedURL, "application/json", 15, context.stop);
    return RemoteJson::readFetched(m_feedURL, body,
                                   [&] { return parse(body, context.clock.now()); });
}

std::vector<RawItem> BlueskySource::parse(std::string_view body, TimePoint now) const {
    const Json document = RemoteJson::parse(body);
    const Json* feed = RemoteJson::arrayOfObjects(document, "feed");
    // A response whose "feed" is missing or is not an array of objects throws.
    if (feed == nullptr) {
        throw HTTPError("Unexpected Bluesky response");
    }
    std::vector<RawItem> items;
    for (const Json& element : *feed) {
        // Reposts and other re-shared entries belong to someone else.
        if (element.contains("reason")) {
            continue;
        }
        const Json* post = RemoteJson::object(element, "post");
        const std::string* uri = post != nullptr ? RemoteJson::string(*post, "uri") : nullptr;
        const Json* record = post != nullptr ? RemoteJson::object(*post, "record") : nullptr;
        const std::string* text = record != nullptr ? RemoteJson::string(*record, "text") : nullptr;
        // A post missing its uri or text, or whose text does not mention security, is skipped
        // without an error.
        if (uri == nullptr || text == nullptr || !Keywords::mentionsSecurity(*text)) {
            continue;
        }
        const Json* author = RemoteJson::object(*post, "author");
        const std::string* authorHandle =
            author != nullptr ? RemoteJson::string(*author, "handle") : nullptr;
        const std::string* createdAt = RemoteJson::string(*record, "createdAt");
        const auto published = createdAt != nullptr ? DateParsing::parse(*createdAt) : std::nullopt;
        const std::string cleaned = TextClean::plain(*text);
        items.push_back(RawItem{
            .id = "bsky:" + *uri,
            .sourceID = m_id,
            .sourceName = m_name,
            .tier = SourceTier::social,
            .title = title(cleaned),
            .summary = TextClean::prefix(cleaned, summaryLimit),
            .url = m_site + "/profile/" +
                   URL::encodePathSegment(authorHandle != nullptr ? *authorHandle : m_handle) +
                   "/post/" + URL::encodePathSegment(recordKey(*uri)),
            .published = published.value_or(now),
            .meta = {},
            .facts = {.source = m_kind},
        });
    }
    return items;
}

} // namespace korvane
