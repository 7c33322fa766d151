/*
 * Loads, saves and updates the per-source health list, kept as a JSON array of entries, and judges
 * from it whether scanning has gone stale. load is forgiving: a missing file, broken text or a
 * non-array gives an empty list, and a bad entry or a repeated id is skipped. updated merges a
 * scan's statuses into the list, appending new sources at the end. save writes the whole list back
 * atomically in list order.
 */
#include "store/SourceHealth.hpp"

#include "model/JsonRead.hpp"
#include "runtime/FileIO.hpp"

#include <algorithm>

namespace korvane::SourceHealth {

namespace {

std::optional<TimePoint> timeAt(const Json& object, const char* key) {
    const auto found = object.find(key);
    // A missing, non-string or unparsable value gives none; each caller decides whether that drops
    // the entry.
    if (found == object.end() || !found->is_string()) {
        return std::nullopt;
    }
    return IsoDate::parse(found->get<std::string>());
}

std::optional<SourceHealthEntry> entryFrom(const Json& json) {
    if (!json.is_object() || !json.contains("id") || !json["id"].is_string()) {
        return std::nullopt;
    }
    const std::optional<TimePoint> attempt = timeAt(json, "lastAttempt");
    // lastAttempt is the one required date; an entry without it is dropped.
    if (!attempt) {
        return std::nullopt;
    }
    SourceHealthEntry entry;
    entry.id = json["id"].get<std::string>();
    entry.name = json.value("name", entry.id);
    entry.ok = json.value("ok", false);
    if (const auto error = json.find("lastError"); error != json.end() && error->is_string()) {
        entry.lastError = error->get<std::string>();
    }
    entry.lastAttempt = *attempt;
    // Without firstAttempt, lastAttempt stands in for it.
    entry.firstAttempt = timeAt(json, "firstAttempt").value_or(*attempt);
    entry.lastSuccess = timeAt(json, "lastSuccess");
    return entry;
}

Json entryJson(const SourceHealthEntry& entry) {
    Json json = {{"id", entry.id},
                 {"name", entry.name},
                 {"ok", entry.ok},
                 {"firstAttempt", IsoDate::format(entry.firstAttempt)},
                 {"lastAttempt", IsoDate::format(entry.lastAttempt)}};
    if (entry.lastError) {
        json["lastError"] = *entry.lastError;
    }
    if (entry.lastSuccess) {
        json["lastSuccess"] = IsoDate::format(*entry.lastSuccess);
    }
    return json;
}

} // namespace

Entries load(const std::filesystem::path& folder) {
    const auto bytes = FileIO::readAll(folder / fileName);
    if (!bytes) {
        return {};
    }
    Entries entries;
    try {
        const Json json = Json::parse(*bytes);
        if (!json.is_array()) {
            return {};
        }
        for (const Json& item : json) {
            // One unreadable entry costs only itself; the next scan rebuilds it.
            if (auto entry = entryFrom(item); entry && !find(entries, entry->id)) {
                entries.push_back(std::move(*entry));
            }
        }
    } catch (const std::exception&) {
        // Any exception that reaches here discards every entry read so far, not just the failing
        // one.
        return {};
    }
    return entries;
}

void save(const std::filesystem::path& folder, const Entries& entries) {
    Json json = Json::array();
    for (const SourceHealthEntry& entry : entries) {
        json.push_back(entryJson(entry));
    }
    FileIO::replaceAtomically(folder / fileName, compactText(json));
}

Entries updated(Entries entries, const std::vector<SourceStatus>& statuses, TimePoint now) {
    for (const SourceStatus& status : statuses) {
        auto it = std::find_if(entries.begin(), entries.end(), [&](const SourceHealthEntry& entry) {
            return entry.id == status.id;
        });
        if (it == entries.end()) {
            SourceHealthEntry entry;
            entry.id = status.id;
            // firstAttempt is set only when a source first appears; later scans leave it.
            entry.firstAttempt = now;
            it = entries.insert(entries.end(), std::move(entry));
        }
        it->name = status.name;
        it->ok = status.ok;
        // A success clears the last error; a failure takes the status's error, which may be none.
        it->lastError = status.ok ? std::nullopt : status.lastError;
        it->lastAttempt = now;
        if (status.ok) {
            // On failure lastSuccess keeps its old value. On success it takes the fetch time when
            // the status has one, otherwise now.
            it->lastSuccess = status.lastFetched.value_or(now);
        }
    }
    return entries;
}

std::optional<TimePoint> lastSuccess(const Entries& entries) {
    std::optional<TimePoint> newest;
    for (const SourceHealthEntry& entry : entries) {
        if (entry.lastSuccess && (!newest || *entry.lastSuccess > *newest)) {
            newest = entry.lastSuccess;
        }
    }
    return newest;
}

bool isStale(const Entries& entries, TimePoint now, std::chrono::minutes scanInterval) {
    if (entries.empty()) {
        // An empty list is never stale.
        return false;
    }
    std::optional<TimePoint> since = lastSuccess(entries);
    if (!since) {
        // With no success yet anywhere, staleness counts from the earliest firstAttempt.
        since = std::min_element(entries.begin(), entries.end(),
                                 [](const SourceHealthEntry& a, const SourceHealthEntry& b) {
                                     return a.firstAttempt < b.firstAttempt;
                                 })
                    ->firstAttempt;
    }
    // With 15-minute scans and a last success at 10:00, the list is stale from 10:30 on, since the
    // test is at least two intervals.
    return now - *since >= 2 * scanInterval;
}

const SourceHealthEntry* find(const Entries& entries, std::string_view id) {
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [&](const SourceHealthEntry& entry) { return entry.id == id; });
    // The pointer points into entries and is valid only while that vector is not changed.
    return it == entries.end() ? nullptr : &*it;
}

} // namespace korvane::SourceHealth
