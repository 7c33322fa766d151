#pragma once

#include "model/Enums.hpp"
#include "model/RawItem.hpp"
#include "runtime/Time.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// One entry ("item" or "entry") of an RSS 2.0, RSS 1.0 (RDF) or Atom document.
struct ParsedEntry {
    std::string title;   // plain text
    std::string link;    // as written
    std::string guid;    // RSS guid or Atom id, as written
    std::string summary; // plain text, at most 400 characters
    std::optional<TimePoint> published;
    std::optional<std::string> publisher;    // the entry's "source" element
    std::optional<std::string> publisherURL; // that element's "url" attribute

    bool operator==(const ParsedEntry&) const = default;
};

// Reads feeds in one streaming pass with one vocabulary for all three dialects. Safe to call
// from any thread.
namespace FeedParser {

// The entries completed before the document ends or breaks, in document order. Bytes that are
// not XML give no entries. Throws only when memory runs out.
std::vector<ParsedEntry> parse(std::string_view data);

// The entries of data as items of one source, in document order. An entry without title and
// summary is dropped; a non-empty keyword filter keeps the entries whose title or summary holds
// one of the keywords, in any letter case. Entries without a date are published at now.
std::vector<RawItem> rawItems(std::string_view data, std::string_view sourceID,
                              std::string_view sourceName, SourceTier tier,
                              const std::vector<std::string>& keywordFilter, bool official,
                              TimePoint now);

} // namespace FeedParser

} // namespace korvane
