/*
 * Runs one Google News RSS search and turns its entries into press items, keeping only entries
 * whose publisher passes the allowlist. The constructor lower-cases the allowlist once, by the
 * same Unicode rule that allowed applies to each publisher, so comparisons need no further case
 * handling. fetch downloads the feed and skips entries without an allowed publisher. It then
 * strips the publisher suffix from each title with headline and records the publisher in the
 * item's meta.
 */
#include "ingestion/sources/GoogleNewsSource.hpp"

#include "fetch/FeedParser.hpp"
#include "fetch/HTTP.hpp"
#include "fetch/URL.hpp"
#include "text/TextClean.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace korvane {

namespace {

constexpr double timeLimitSeconds = 15;
// Shorter allowlist entries match only whole names: "ABC" must not allow "ABC Motors Weekly".
constexpr std::size_t shortestContainedEntry = 6;

// Lower case by Unicode rules, the same in every locale.
std::string lowered(std::string_view text) {
    // The root locale keeps the result independent of the process locale's special casing rules.
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

std::string_view trimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    // Only spaces and tabs are trimmed; an all-blank input gives an empty view.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The headline without a trailing " - Publisher" that Google News appends.
std::string headline(const std::string& title, const std::string& publisher) {
    const std::string suffix = " - " + publisher;
    // The exact suffix is tried first; otherwise the text after the last " - " is compared without
    // regard to case, so "Story - daily news" is cut for publisher "Daily News".
    if (title.size() >= suffix.size() &&
        title.compare(title.size() - suffix.size(), suffix.size(), suffix) == 0) {
        return title.substr(0, title.size() - suffix.size());
    }
    const auto dash = title.rfind(" - ");
    if (dash != std::string::npos && lowered(title.substr(dash + 3)) == lowered(publisher)) {
        return title.substr(0, dash);
    }
    return title;
}

} // namespace

GoogleNewsSource::GoogleNewsSource(std::string id, std::string name, std::string query,
                                   const std::vector<std::string>& allowlist, std::string origin)
    : m_id(std::move(id))
    , m_name(std::move(name))
    , m_query(std::move(query))
    , m_origin(std::move(origin))
    , m_kind(SourceKinds::of(m_id, m_name)) {
    m_allowlist.reserve(allowlist.size());
    for (const auto& entry : allowlist) {
        m_allowlist.push_back(lowered(entry));
    }
}

bool GoogleNewsSource::allowed(std::string_view publisher) const {
    const std::string name = lowered(trimBlanks(publisher));
    return std::any_of(m_allowlist.begin(), m_allowlist.end(), [&](const std::string& entry) {
        if (name == entry) {
            return true;
        }
        // The entry is long enough when its five-character prefix is shorter than the whole, as
        // TextClean::prefix counts; "abcdef" also matches "abcdef weekly", while "abc" matches
        // only "abc".
        const bool longEnough =
            TextClean::prefix(entry, shortestContainedEntry - 1).size() < entry.size();
        return longEnough && name.find(entry) != std::string::npos;
    });
}

std::string GoogleNewsSource::requestURL() const {
    // Every "+" of the query is encoded, so it reaches the server as a plus and not as a blank.
    return m_origin + "/rss/search?q=" + URL::encodeQueryComponent(m_query) +
           "&hl=en-AU&gl=AU&ceid=AU:en";
}

std::vector<RawItem> GoogleNewsSource::fetch(const FetchContext& context) const {
    const std::string body = HTTP::get(requestURL(), "application/rss+xml, application/xml",
                                       timeLimitSeconds, context.stop);
    // Read once, so every undated entry of this feed gets the same published time.
    const TimePoint now = context.clock.now();
    ParsedFeed feed = FeedParser::read(body);
    FeedParser::requireReadable(feed);
    context.addNote(FeedParser::lossNote(feed, 0));
    std::vector<RawItem> items;
    for (ParsedEntry& entry : feed.entries) {
        // Entries with no publisher are dropped, since the allowlist cannot be checked.
        if (!entry.publisher || !allowed(*entry.publisher)) {
            continue;
        }
        const std::string& publisher = *entry.publisher;
        Meta meta{{"publisher", publisher}};
        if (entry.publisherURL) {
            meta["publisherURL"] = *entry.publisherURL;
        }
        // Without the source id, so two searches that find one article give one item id.
        std::string itemID = "gnews:" + (entry.guid.empty() ? entry.link : entry.guid);
        items.push_back(RawItem{std::move(itemID), m_id, m_name, SourceTier::press,
                                headline(entry.title, publisher), "", std::move(entry.link),
                                entry.published.value_or(now), std::move(meta),
                                ItemFacts{.source = m_kind}});
    }
    return items;
}

} // namespace korvane
