#pragma once

#include "model/FeedTitles.hpp"
#include "runtime/Time.hpp"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Feed lists as feed readers exchange them (OPML 1.0 and 2.0).
namespace korvane::OPML {

struct Feed {
    std::string url;
    std::string title; // may be empty

    bool operator==(const Feed&) const = default;
};

// A document that cannot be read as OPML; what() is the one message for the user.
struct FormatError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The feeds of a document: every outline with an "xmlUrl", at any depth, in document order, its
// title from "title", else "text". Throws FormatError when the document is not well-formed XML
// or its root is not <opml>.
std::vector<Feed> parse(std::string_view document);

// An OPML 2.0 document listing the feeds, created at the given time.
std::string write(const std::vector<Feed>& feeds, TimePoint created);

// The user's feeds with their stored titles; a feed without one is titled by its host.
std::vector<Feed> titled(const std::vector<std::string>& urls, const FeedTitles::Titles& titles);

struct Skipped {
    std::string url;
    std::string reason; // "already in the list", "listed twice in the file", ...
};

struct ImportPlan {
    std::vector<Feed> added; // addresses trimmed, in document order
    std::vector<Skipped> skipped;
};

// Which feeds of a document join the list: each http or https address (with a host) that is not
// in it yet, once.
ImportPlan plan(const std::vector<Feed>& feeds, const std::vector<std::string>& existing);

// "Added 2 feeds; skipped 3 (2 already in the list, 1 not an http or https address)."
std::string summary(const ImportPlan& plan);

// The titles to store once the plan's feeds were added to the list `feeds`: the stored titles of
// the feeds in the list, and the imported ones.
FeedTitles::Titles titlesAfter(const ImportPlan& plan, const std::vector<std::string>& feeds,
                               const FeedTitles::Titles& stored);

} // namespace korvane::OPML
