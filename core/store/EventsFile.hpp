#pragma once

#include "model/CyberEvent.hpp"
#include "model/RawItem.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// events.json: {"events": [...], "raw": [...], "history": [...]} with the records' strict JSON
// forms and whole-second ISO 8601 dates.
namespace korvane::EventsFile {

struct Contents {
    std::vector<CyberEvent> events;
    std::vector<RawItem> raw;
    std::vector<CyberEvent> history;
};

// Strict: any missing or mistyped part throws. A missing or null "history" is a copy of "events",
// which is how files written before the history existed start theirs.
Contents decode(const std::string& text);
std::string encode(const std::vector<CyberEvent>& events, const std::vector<RawItem>& raw,
                   const std::vector<CyberEvent>& history);

// Absent when the file is missing, unreadable or invalid in any part.
std::optional<Contents> load(const std::filesystem::path& path);
// Atomic; false on failure, leaving the previous file in place.
bool save(const std::filesystem::path& path, const std::vector<CyberEvent>& events,
          const std::vector<RawItem>& raw, const std::vector<CyberEvent>& history);

} // namespace korvane::EventsFile
