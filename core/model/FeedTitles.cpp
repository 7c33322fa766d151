/*
 * Loads and saves the map from feed address to title as one JSON object in feedTitles.json inside
 * the given folder. load gives an empty map on any problem; save rebuilds the object and writes it
 * atomically.
 */
#include "model/FeedTitles.hpp"

#include "model/JsonRead.hpp"
#include "runtime/FileIO.hpp"

namespace korvane::FeedTitles {

namespace {

constexpr const char* fileName = "feedTitles.json";

} // namespace

Titles load(const std::filesystem::path& folder) {
    const auto bytes = FileIO::readAll(folder / fileName);
    // A missing or unreadable file simply means no titles.
    if (!bytes) {
        return {};
    }
    Titles titles;
    try {
        const Json json = Json::parse(*bytes);
        if (!json.is_object()) {
            return {};
        }
        for (const auto& [url, title] : json.items()) {
            // Members whose value is not a string are dropped, and the rest are kept.
            if (title.is_string()) {
                titles.emplace(url, title.get<std::string>());
            }
        }
    } catch (const std::exception&) {
        // Any parse error discards all titles, not just the bad part.
        return {};
    }
    return titles;
}

bool save(const std::filesystem::path& folder, const Titles& titles) {
    Json json = Json::object();
    for (const auto& [url, title] : titles) {
        json[url] = title;
    }
    return FileIO::writeAtomically(folder / fileName, compactText(json));
}

} // namespace korvane::FeedTitles
