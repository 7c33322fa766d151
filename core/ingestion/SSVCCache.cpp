/*
 * Keeps CISA judgements per CVE with the time each was read, and stores them as a JSON document
 * holding a "version" and a "records" array. load reads the file and hands the text to decode,
 * which turns each record into an entry through entryFrom and inserts it with put, so loaded files
 * obey the capacity rule too. save writes encode's output atomically. fresh decides whether an
 * entry may still answer, giving entries with a decision a longer life than those without.
 */
#include "ingestion/SSVCCache.hpp"

#include "model/JsonRead.hpp"
#include "runtime/FileIO.hpp"

#include <algorithm>
#include <chrono>
#include <vector>

namespace korvane {

namespace {

// Example: an entry with a decision read 23 hours before now is fresh, at 24 hours it is not; an
// undecided entry stops being fresh at 6 hours.
constexpr auto decisionLife = std::chrono::hours(24);
constexpr auto undecidedLife = std::chrono::hours(6);

// The pointer points into object and is valid only while that Json lives; a key of the wrong type
// counts as missing.
const std::string* stringAt(const Json& object, std::string_view key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get_ptr<const std::string*>()
                                                       : nullptr;
}

// An entry with a decision the file cannot express is dropped rather than kept as undecided.
std::optional<std::pair<std::string, SSVCCache::Entry>> entryFrom(const Json& json) {
    if (!json.is_object()) {
        return std::nullopt;
    }
    const std::string* cve = stringAt(json, "cve");
    const std::string* read = stringAt(json, "read");
    // An unparseable "read" date drops the record, just as a missing one does.
    const auto readAt = read != nullptr ? IsoDate::parse(*read) : std::nullopt;
    if (cve == nullptr || !readAt) {
        return std::nullopt;
    }
    SSVCCache::Entry entry{*readAt, {}};
    if (const std::string* ssvc = stringAt(json, "ssvc")) {
        const auto points = SSVC::fromMetaText(*ssvc);
        if (!points) {
            return std::nullopt;
        }
        // A missing "ssvcTime" keeps the decision with an empty timestamp.
        const std::string* time = stringAt(json, "ssvcTime");
        entry.judgement.ssvc = CVERecord::Assessment{*points, time != nullptr ? *time : ""};
    }
    if (const std::string* added = stringAt(json, "kevDateAdded")) {
        entry.judgement.kevDateAdded = *added;
    }
    return std::pair{*cve, std::move(entry)};
}

} // namespace

SSVCCache SSVCCache::load(const std::filesystem::path& file) {
    const auto text = FileIO::readAll(file);
    return text ? decode(*text) : SSVCCache();
}

bool SSVCCache::save(const std::filesystem::path& file) const {
    return FileIO::writeAtomically(file, encode());
}

SSVCCache SSVCCache::decode(std::string_view text) {
    SSVCCache cache;
    // With exceptions turned off, invalid JSON yields a discarded value, which is not an object,
    // so bad text gives an empty cache instead of throwing.
    const Json json = Json::parse(text, nullptr, false);
    if (!json.is_object()) {
        return cache;
    }
    const auto records = json.find("records");
    if (records == json.end() || !records->is_array()) {
        return cache;
    }
    for (const Json& record : *records) {
        if (auto entry = entryFrom(record)) {
            // Because put is used, a later record for the same CVE replaces an earlier one, and a
            // file with more than capacity records keeps only the newest reads.
            cache.put(entry->first, std::move(entry->second));
        }
    }
    return cache;
}

std::string SSVCCache::encode() const {
    Json records = Json::array();
    // m_entries is ordered, so records are written in ascending CVE id order.
    for (const auto& [cve, entry] : m_entries) {
        Json record = {{"cve", cve}, {"read", IsoDate::format(entry.read)}};
        if (const auto& ssvc = entry.judgement.ssvc) {
            record["ssvc"] = SSVC::metaText(ssvc->points);
            record["ssvcTime"] = ssvc->timestamp;
        }
        if (const auto& added = entry.judgement.kevDateAdded) {
            record["kevDateAdded"] = *added;
        }
        records.push_back(std::move(record));
    }
    // Replacement characters keep text the service sent from making the file unwritable.
    return Json{{"version", 1}, {"records", std::move(records)}}.dump(
        -1, ' ', false, Json::error_handler_t::replace);
}

const SSVCCache::Entry* SSVCCache::fresh(const std::string& cve, TimePoint now) const {
    const auto found = m_entries.find(cve);
    if (found == m_entries.end()) {
        return nullptr;
    }
    const Entry& entry = found->second;
    const auto life = entry.judgement.ssvc ? decisionLife : undecidedLife;
    // A read dated in the future (a clock set back) is not trusted either.
    return entry.read <= now && now - entry.read < life ? &entry : nullptr;
}

void SSVCCache::put(const std::string& cve, Entry entry) {
    m_entries.insert_or_assign(cve, std::move(entry));
    if (m_entries.size() <= capacity) {
        return;
    }
    // One insert can raise the size past capacity by one at most, so removing a single entry
    // restores the limit. Among equally old reads, the lowest CVE id goes. The entry just put may
    // itself be the oldest and be removed at once.
    auto oldest = m_entries.begin();
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->second.read < oldest->second.read) {
            oldest = it;
        }
    }
    m_entries.erase(oldest);
}

} // namespace korvane
