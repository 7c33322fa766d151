#pragma once

#include "model/Enums.hpp"
#include "model/RawItem.hpp"
#include "runtime/Time.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// One entry ("item" or "entry") of an RSS 0.9x/1.0/2.0 or Atom 0.3/1.0 document.
struct ParsedEntry {
    std::string title{};   // plain text
    std::string link{};    // as written
    std::string guid{};    // RSS guid, Atom id or RDF about, as written
    std::string summary{}; // plain text, at most 400 characters
    std::optional<TimePoint> published{};
    std::optional<std::string> publisher{};    // the entry's "source" element
    std::optional<std::string> publisherURL{}; // that element's "url" attribute

    bool operator==(const ParsedEntry&) const = default;
};

// One document as read: its entries, and what kept any part of it from being read.
struct ParsedFeed {
    std::vector<ParsedEntry> entries;
    // Entries left out because they hold bytes that are not text (invalid UTF-8, control codes).
    std::size_t unreadableEntries = 0;
    // A declared encoding that cannot be read (multibyte ones such as Shift_JIS, or unknown
    // names); the document then gives no entries.
    std::optional<std::string> unsupportedEncoding;
    // Where and why a feed document stops being readable ("XML error at line 9, undefined
    // entity"); the entries before it are kept.
    std::optional<std::string> breakOff;
    // The root element is rss, feed or RDF.
    bool hasFeedRoot = false;
    // The feed's own title, as plain text; empty when it has none.
    std::string title;
};

// A document's entries as items of one source.
struct FeedItems {
    std::vector<RawItem> items;
    // Entries that gave no item for want of a title and text.
    std::size_t untitledEntries = 0;
};

// Reads feeds in one streaming pass with one vocabulary for all dialects. Safe to call from any
// thread.
namespace FeedParser {

// The document's entries in document order, up to where it breaks off. Bytes that are not XML
// give no entries. Throws only when memory runs out.
ParsedFeed read(std::string_view data);

// read(data).entries.
std::vector<ParsedEntry> parse(std::string_view data);

// The entries as items of one source, in order. An entry without title and summary gives no
// item; a non-empty keyword filter keeps the entries whose title or summary holds one of the
// keywords, in any letter case. Entries without a date are published at now.
FeedItems toItems(std::vector<ParsedEntry> entries, std::string_view sourceID,
                  std::string_view sourceName, SourceTier tier,
                  const std::vector<std::string>& keywordFilter, bool official, TimePoint now);

// toItems(parse(data), ...).items.
std::vector<RawItem> rawItems(std::string_view data, std::string_view sourceID,
                              std::string_view sourceName, SourceTier tier,
                              const std::vector<std::string>& keywordFilter, bool official,
                              TimePoint now);

// Throws HTTPError when nothing of the document can be read: its encoding is not supported, or
// it had entries and none was readable, or it breaks off before its first entry.
void requireReadable(const ParsedFeed& feed);

// Why the document gave fewer items than it holds entries ("3 entries without a title or link
// skipped"); absent when nothing was lost.
std::optional<std::string> lossNote(const ParsedFeed& feed, std::size_t untitledEntries);

} // namespace FeedParser

} // namespace korvane
