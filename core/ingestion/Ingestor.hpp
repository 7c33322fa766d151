#pragma once

#include "fetch/Endpoints.hpp"
#include "fetch/FeedSource.hpp"
#include "ingestion/SSVCEnrichment.hpp"
#include "model/JsonRead.hpp"
#include "model/ScanResult.hpp"
#include "model/Settings.hpp"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

// The source registry: which sources a scan reads, and the fetch of all of them at once.
namespace korvane::Ingestor {

// How long the sources of one scan may take, counted from the scan's start, before those still
// fetching are reported as timed out.
inline constexpr double sourceTimeLimitSeconds = 20;

// How many items one scan keeps from a source: its newest. The vulnerability sources may
// legitimately list a few thousand (a catalogue re-dated at once, a day of NVD's largest page).
inline constexpr std::size_t defaultItemLimit = 500;
inline constexpr std::size_t vulnerabilityItemLimit = 2'000;

// One source of sources.json. Optional keys may be absent or null.
struct Entry {
    std::string id;
    std::string name;
    std::string type;
    std::optional<std::string> url;
    std::optional<std::string> tier;
    std::optional<std::vector<std::string>> keywordFilter;
    std::optional<bool> official;
    std::optional<std::string> query;
    std::optional<std::string> handle;
    std::optional<std::string> instance;
    std::optional<std::string> user;

    // Strict: a missing required key or any key of the wrong JSON type throws DecodeError.
    static Entry fromJson(const Json& json);
    bool operator==(const Entry&) const = default;
};

// sources.json: "publisherAllowlist" and "sources" (strict), and the service endpoints (tolerant).
struct Config {
    std::vector<std::string> publisherAllowlist;
    std::vector<Entry> sources;
    Endpoints endpoints;

    static Config fromJson(const Json& json);
};

using Sources = std::vector<std::unique_ptr<FeedSource>>;

// sources.json cannot be used; what() says why, for the user.
struct ConfigError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// sources.json from the resource bundle (Resources/config, config, then the top level; the
// first readable file counts). Throws ConfigError when there is none or it does not decode.
Config readConfig(const std::filesystem::path& bundle);
// readConfig(bundle), or absent when it throws.
std::optional<Config> loadConfig(const std::filesystem::path& bundle);

// The configured sources of the bundle minus the disabled ids, then the user's extra feeds
// ("extra:" + URL). Never fails: an unusable sources.json leaves the extra feeds only.
Sources defaultSources(const Settings& settings, const std::filesystem::path& bundle);

// The source an entry describes, or nullptr for an unknown type or a missing required key.
std::unique_ptr<FeedSource> makeSource(const Entry& entry,
                                       const std::vector<std::string>& allowlist,
                                       const Endpoints& endpoints);

// How many items one scan keeps from the source with this id.
std::size_t itemLimit(std::string_view sourceID);

// EPSS probabilities for CVE ids (as found in items), keyed by the ids the service returns.
using EPSSLookup = std::function<std::map<std::string, double>(const std::vector<std::string>&,
                                                               const FetchContext&)>;

// FIRST EPSS at the given endpoints: the lookup a scan uses.
EPSSLookup epssLookup(const Endpoints& endpoints);

// Where a running fetchAll stands, reported each time one source ends.
struct Progress {
    std::size_t done = 0;
    std::size_t total = 0;
    std::string finishedID;
    std::string finishedName;
    // Names of the sources still fetching, in list order.
    std::vector<std::string> waiting;
};

struct FetchOptions {
    double timeLimitSeconds = sourceTimeLimitSeconds;
    // Without a lookup, items get no "epss".
    EPSSLookup epss;
    // Without a lookup, only items of a CVE that another item carries CISA's decision for get it.
    SSVCEnrichment::Lookup ssvc;
    // The data folder, where scan keeps what the SSVC lookups read; none keeps nothing.
    std::optional<std::filesystem::path> dataFolder;
    // Called on the fetching threads, one call at a time, with done rising by one each call; it
    // must not throw.
    std::function<void(const Progress&)> progress;
};

// Fetches the sources at once on a small pool of threads (FetchRace), all under the time limit,
// and returns the items inside the age window (3 days; 15 for "cisa-kev" and "hibp"), at most
// the newest itemLimit of each source, with control characters removed from their texts and
// without repeated ids, and one status per source in list order (a cut noted in its note).
// Then the EPSS and SSVC lookups, side by side. Stopping context.stop stops every fetch. Fails
// only when no thread can be started for it.
ScanResult fetchAll(const Sources& sources, const FetchContext& context,
                    const FetchOptions& options = {});

// One scan of the bundle's enabled sources, with EPSS scores and SSVC decisions from the
// configured endpoints (in place of any lookups in options): what the store fetches with
// (ingestorFetch).
ScanResult scan(const Settings& settings, const std::filesystem::path& bundle, std::stop_token stop,
                const Clock& clock, FetchOptions options = {});

} // namespace korvane::Ingestor
