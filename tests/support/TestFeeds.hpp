#pragma once

#include <string>
#include <vector>

namespace korvane::test {

// One RSS item; empty fields are left out of the document.
struct FeedItem {
    std::string title{};
    std::string link{};
    std::string guid{};
    std::string pubDate{};
    std::string description{};
    std::string source{};    // publisher name of a Google News result
    std::string sourceURL{}; // its url attribute
};

// An RSS 2.0 document holding the items, with text escaped for XML.
std::string rssFeed(const std::vector<FeedItem>& items);

} // namespace korvane::test
