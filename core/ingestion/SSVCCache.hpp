#pragma once

#include "ingestion/sources/CVERecord.hpp"
#include "runtime/Time.hpp"

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace korvane {

// CISA judgements already read, with the time each was read, so a scan asks again only once an
// answer has aged: a day for a decision, six hours without one.
class SSVCCache {
public:
    static constexpr std::string_view fileName = "ssvc-cache.json";
    static constexpr std::size_t capacity = 5'000;

    struct Entry {
        TimePoint read;
        CVERecord::CISAJudgement judgement;

        bool operator==(const Entry&) const = default;
    };

    // The file's entries; a missing or unreadable file gives an empty cache (the next save
    // replaces it), an unreadable entry costs only itself.
    static SSVCCache load(const std::filesystem::path& file);
    // Atomically; false when the file cannot be written.
    bool save(const std::filesystem::path& file) const;

    static SSVCCache decode(std::string_view text);
    std::string encode() const;

    // The entry for cve while it is young enough to trust at now, else nullptr.
    const Entry* fresh(const std::string& cve, TimePoint now) const;
    // Keeps the newest reads when it grows past capacity.
    void put(const std::string& cve, Entry entry);

    std::size_t size() const { return m_entries.size(); }

private:
    std::map<std::string, Entry, std::less<>> m_entries;
};

} // namespace korvane
