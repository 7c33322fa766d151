#pragma once

#include "model/CyberEvent.hpp"
#include "model/RawItem.hpp"
#include "store/SeenItems.hpp"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// events.json: {"events": [...], "raw": [...], "history": [...], "seen": [...]} with the records'
// strict JSON forms and whole-second ISO 8601 dates. "seen" is optional: files before it load, and
// an entry that does not decode is skipped, since it only dates an item.
namespace korvane::EventsFile {

// Incidents held as shared, unchanging entries, so a save's snapshot copies none of them.
using SharedEvents = std::vector<std::shared_ptr<const CyberEvent>>;

struct Contents {
    std::vector<CyberEvent> events;
    std::vector<RawItem> raw;
    std::vector<CyberEvent> history;
    std::vector<SeenItem> seen;
};

// Why a file did not load whole.
struct Problem {
    enum class Kind {
        unreadable, // its bytes could not be read; the reason is the system's error
        damaged,    // records or parts did not decode; the reason is the first of them
        broken,     // it is not JSON as a whole; the records before the damage were kept
    };
    Kind kind = Kind::damaged;
    std::string reason;
    std::size_t lostRecords = 0; // records that did not decode
    std::size_t keptRecords = 0; // records that did: incidents, history entries and raw items

    bool operator==(const Problem&) const = default;
};

struct Loaded {
    Contents contents;
    // Absent when the file loaded whole or does not exist.
    std::optional<Problem> problem;
};

// Keeps every record that decodes: one that does not costs itself, not the file. A missing or
// null "history" is a copy of "events", which is how files written before the history existed
// start theirs.
Loaded decodeTolerant(std::string_view text);
// Strict: the first record or part that does not decode throws DecodeError with the reason.
Contents decode(std::string_view text);
std::string encode(const std::vector<CyberEvent>& events, const std::vector<RawItem>& raw,
                   const std::vector<CyberEvent>& history, const std::vector<SeenItem>& seen = {});

// encode's text for incidents held as shared entries.
std::string encodeShared(const SharedEvents& events, const std::vector<RawItem>& raw,
                         const SharedEvents& history, const std::vector<SeenItem>& seen = {});

// decodeTolerant of the file; a missing file is empty without a problem.
Loaded load(const std::filesystem::path& path);
// Atomic; throws std::system_error, leaving the previous file in place.
void write(const std::filesystem::path& path, const std::vector<CyberEvent>& events,
           const std::vector<RawItem>& raw, const std::vector<CyberEvent>& history,
           const std::vector<SeenItem>& seen = {});
// write, for incidents held as shared entries.
void writeShared(const std::filesystem::path& path, const SharedEvents& events,
                 const std::vector<RawItem>& raw, const SharedEvents& history,
                 const std::vector<SeenItem>& seen = {});
// write, with false for a failure.
bool save(const std::filesystem::path& path, const std::vector<CyberEvent>& events,
          const std::vector<RawItem>& raw, const std::vector<CyberEvent>& history);

} // namespace korvane::EventsFile
