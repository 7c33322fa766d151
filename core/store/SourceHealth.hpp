#pragma once

#include "model/SourceStatus.hpp"
#include "runtime/Time.hpp"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// What is remembered of one source across scans and restarts.
struct SourceHealthEntry {
    std::string id;
    std::string name;
    // The result of the source's latest scan.
    bool ok = false;
    std::optional<std::string> lastError;
    TimePoint firstAttempt;
    TimePoint lastAttempt;
    std::optional<TimePoint> lastSuccess;

    bool operator==(const SourceHealthEntry&) const = default;
};

// Each source's last result and last success, kept in sourceHealth.json in the data folder. The
// file only adds to what a scan shows, so a missing or unreadable one starts afresh.
namespace SourceHealth {

using Entries = std::vector<SourceHealthEntry>;

inline constexpr const char* fileName = "sourceHealth.json";

Entries load(const std::filesystem::path& folder);
// Atomic write; throws std::system_error.
void save(const std::filesystem::path& folder, const Entries& entries);

// The entries after a scan that gave these statuses at now; sources the scan did not run (switched
// off, removed) keep what was known of them.
Entries updated(Entries entries, const std::vector<SourceStatus>& statuses, TimePoint now);

// The newest success of any source.
std::optional<TimePoint> lastSuccess(const Entries& entries);

// True when no source has succeeded for two scan intervals: since the newest success, or, when
// none ever did, since the first attempt. Never before any scan.
bool isStale(const Entries& entries, TimePoint now, std::chrono::minutes scanInterval);

const SourceHealthEntry* find(const Entries& entries, std::string_view id);

} // namespace SourceHealth

} // namespace korvane
