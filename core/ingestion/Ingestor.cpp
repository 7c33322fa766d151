/*
 * Gathers security items from feed sources for one scan. Source entries come from sources.json in
 * the resource bundle, plus the user's extra feeds, minus the sources the settings switch off.
 * fetchEach runs every source concurrently through FetchRace and keeps each outcome by source id.
 * fetchAll then keeps, per source in order, items inside an age window, cuts them to a limit,
 * strips control characters and drops ids already seen. It then adds SSVC judgements and EPSS
 * scores, whose lookups run side by side. scan is the entry point that loads the endpoints and
 * builds both lookups.
 */
#include "ingestion/Ingestor.hpp"

#include "fetch/FetchRace.hpp"
#include "fetch/URL.hpp"
#include "ingestion/sources/BlueskySource.hpp"
#include "ingestion/sources/CISAKEVSource.hpp"
#include "ingestion/sources/EPSSClient.hpp"
#include "ingestion/sources/GoogleNewsSource.hpp"
#include "ingestion/sources/HIBPSource.hpp"
#include "ingestion/sources/MastodonSource.hpp"
#include "ingestion/sources/NVDSource.hpp"
#include "ingestion/sources/RSSSource.hpp"
#include "ingestion/sources/RansomwareLiveSource.hpp"
#include "runtime/FileIO.hpp"
#include "text/SafeText.hpp"
#include "text/TextClean.hpp"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <set>
#include <thread>
#include <unordered_set>

namespace korvane::Ingestor {

namespace {

// Items published before now minus this window are dropped in keep; longAgeWindow applies only to
// the ids "cisa-kev" and "hibp".
constexpr auto ageWindow = std::chrono::seconds(259'200);       // 3 days
constexpr auto longAgeWindow = std::chrono::seconds(1'296'000); // 15 days

std::optional<std::string> optionalString(const Json& json, std::string_view key) {
    const Json* value = JsonRead::optionalField(json, key);
    return value ? std::optional(JsonRead::asString(*value, key)) : std::nullopt;
}

bool contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Only a to z change; other bytes, including UTF-8 ones, stay, so EPSS keys can be matched in
// upper case.
std::string upperASCII(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

// Error texts may quote what a server sent: the JSON parser's "last read" holds the token it
// stopped in, which can be most of a document and any bytes at all. A status shows one short
// line of valid text.
std::string statusText(std::string_view what) {
    constexpr std::size_t longest = 300; // characters
    // Enough bytes for the characters shown; repairing a whole quoted document would be waste.
    const std::string_view head = what.substr(0, 4 * longest);
    std::string text = TextClean::prefix(head, longest);
    // Cut when bytes beyond the head exist or a 301st character follows; then 299 characters plus
    // "…" keep the line at 300. A 500-character ASCII message is cut this way.
    if (head.size() < what.size() || TextClean::prefix(head, longest + 1) != text) {
        text = TextClean::prefix(text, longest - 1) + "\u2026";
    }
    return SafeText::withoutControls(text);
}

// Exceptions not derived from std::exception have no text to show and get a fixed one.
std::string errorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return statusText(failure.what());
    } catch (...) {
        return "Unknown error";
    }
}

// 95000 as "95,000".
std::string grouped(std::size_t number) {
    const std::string digits = std::to_string(number);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // For 1234567 (7 digits), commas go before i = 1 and i = 4, giving "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            text += ',';
        }
        text += digits[i];
    }
    return text;
}

// Every text a source delivered, without the control characters that could steer a terminal
// or reverse a line.
void clean(RawItem& item) {
    for (std::string* text : {&item.id, &item.sourceName, &item.title, &item.summary, &item.url}) {
        *text = SafeText::withoutControls(*text);
    }
    // Only the meta values are cleaned; the keys stay as the source set them.
    for (auto& [key, value] : item.meta) {
        value = SafeText::withoutControls(value);
    }
}

void attachEPSS(std::vector<RawItem>& items, const EPSSLookup& lookup,
                const FetchContext& context) {
    std::vector<std::string> cves;
    std::set<std::string, std::less<>> seen;
    for (const RawItem& item : items) {
        // Each CVE id is collected once, in first-seen order, for a single lookup call.
        if (const std::string* cve = item.metaValue("cve"); cve && seen.insert(*cve).second) {
            cves.push_back(*cve);
        }
    }
    // Without CVEs or without a lookup function, no request is made.
    if (cves.empty() || !lookup) {
        return;
    }
    std::map<std::string, double> scores;
    try {
        scores = lookup(cves, context);
    } catch (const std::exception&) {
        return; // scores are an extra; a failed lookup leaves the items as they are
    }
    for (RawItem& item : items) {
        const std::string* cve = item.metaValue("cve");
        if (!cve) {
            continue;
        }
        // The upper-cased id is tried first, then the id as written.
        auto found = scores.find(upperASCII(*cve));
        if (found == scores.end()) {
            found = scores.find(*cve);
        }
        if (found != scores.end()) {
            item.setEPSS(found->second);
        }
    }
}

} // namespace

// id, name and type are required; every other field may be absent.
Entry Entry::fromJson(const Json& json) {
    JsonRead::object(json, "a source");
    Entry entry;
    entry.id = JsonRead::string(json, "id");
    entry.name = JsonRead::string(json, "name");
    entry.type = JsonRead::string(json, "type");
    entry.url = optionalString(json, "url");
    entry.tier = optionalString(json, "tier");
    if (const Json* filter = JsonRead::optionalField(json, "keywordFilter")) {
        entry.keywordFilter = JsonRead::asStringList(*filter, "keywordFilter");
    }
    if (const Json* official = JsonRead::optionalField(json, "official")) {
        entry.official = JsonRead::asBoolean(*official, "official");
    }
    entry.query = optionalString(json, "query");
    entry.handle = optionalString(json, "handle");
    entry.instance = optionalString(json, "instance");
    entry.user = optionalString(json, "user");
    return entry;
}

// publisherAllowlist is required, and one bad source entry throws for the whole configuration.
Config Config::fromJson(const Json& json) {
    JsonRead::object(json, "sources.json");
    Config config;
    config.publisherAllowlist = JsonRead::stringList(json, "publisherAllowlist");
    const Json& sources = JsonRead::field(json, "sources");
    if (!sources.is_array()) {
        throw DecodeError("\"sources\" must be an array of objects");
    }
    for (const Json& source : sources) {
        config.sources.push_back(Entry::fromJson(source));
    }
    config.endpoints = Endpoints::fromConfig(json);
    return config;
}

Config readConfig(const std::filesystem::path& bundle) {
    // Folders are tried in this order; the first one with a readable file is used.
    for (const auto& folder : {bundle / "Resources" / "config", bundle / "config", bundle}) {
        const auto bytes = FileIO::readAll(folder / "sources.json");
        if (!bytes) {
            continue;
        }
        // A broken file is not replaced by one further down.
        const std::string where = "sources.json in the resource bundle";
        Json json;
        try {
            json = Json::parse(*bytes);
        } catch (const Json::parse_error& error) {
            // The parser's byte offset is reported so the broken spot can be found.
            throw ConfigError(where + " is not valid JSON (at byte " + std::to_string(error.byte) +
                              ")");
        }
        try {
            return Config::fromJson(json);
        } catch (const DecodeError& error) {
            throw ConfigError(where + ": " + error.what());
        }
    }
    throw ConfigError("The resource bundle holds no readable sources.json");
}

// Any ConfigError becomes nullopt, so callers then run with the user's extra feeds only and
// default endpoints.
std::optional<Config> loadConfig(const std::filesystem::path& bundle) {
    try {
        return readConfig(bundle);
    } catch (const ConfigError&) {
        return std::nullopt;
    }
}

// Returns nullptr for an unknown type or a missing required field, and the caller skips that
// entry.
std::unique_ptr<FeedSource> makeSource(const Entry& entry,
                                       const std::vector<std::string>& allowlist,
                                       const Endpoints& endpoints) {
    if (entry.type == "rss") {
        if (!entry.url) {
            return nullptr;
        }
        // A missing or unknown tier name both fall back to press.
        const SourceTier tier =
            SourceTierInfo::fromName(entry.tier.value_or("press")).value_or(SourceTier::press);
        return std::make_unique<RSSSource>(entry.id, entry.name, *entry.url, tier,
                                           entry.keywordFilter.value_or(std::vector<std::string>{}),
                                           entry.official.value_or(false));
    }
    if (entry.type == "googlenews") {
        if (!entry.query) {
            return nullptr;
        }
        return std::make_unique<GoogleNewsSource>(entry.id, entry.name, *entry.query, allowlist,
                                                  endpoints.googleNews);
    }
    if (entry.type == "mastodon") {
        if (!entry.instance || !entry.user) {
            return nullptr;
        }
        return std::make_unique<MastodonSource>(entry.id, entry.name, *entry.instance, *entry.user,
                                                endpoints.mastodonScheme);
    }
    if (entry.type == "bluesky") {
        if (!entry.handle) {
            return nullptr;
        }
        return std::make_unique<BlueskySource>(entry.id, entry.name, *entry.handle, endpoints);
    }
    // The fixed sources keep their own id and name whatever the entry says.
    if (entry.type == "cisakev") {
        return std::make_unique<CISAKEVSource>(endpoints);
    }
    if (entry.type == "nvd") {
        return std::make_unique<NVDSource>(endpoints);
    }
    if (entry.type == "hibp") {
        return std::make_unique<HIBPSource>(endpoints);
    }
    if (entry.type == "ransomwarelive") {
        return std::make_unique<RansomwareLiveSource>(endpoints);
    }
    return nullptr;
}

std::size_t itemLimit(std::string_view sourceID) {
    // Only these two ids get vulnerabilityItemLimit.
    return sourceID == "cisa-kev" || sourceID == "nvd-critical" ? vulnerabilityItemLimit
                                                                : defaultItemLimit;
}

EPSSLookup epssLookup(const Endpoints& endpoints) {
    // The client is captured by value into the returned function and reused on each call.
    return [client = EPSSClient(endpoints)](const std::vector<std::string>& cves,
                                            const FetchContext& context) {
        return client.scores(cves, context);
    };
}

namespace {

// The configured sources (when the configuration loaded) and the user's feeds, less those the
// settings switch off.
Sources sourcesOf(const std::optional<Config>& config, const Settings& settings) {
    Sources sources;
    if (config) {
        for (const Entry& entry : config->sources) {
            if (contains(settings.disabledSourceIDs, entry.id)) {
                continue;
            }
            if (auto source = makeSource(entry, config->publisherAllowlist, config->endpoints)) {
                sources.push_back(std::move(source));
            }
        }
    }
    for (const std::string& feed : settings.extraFeeds) {
        // The "extra:" id is what the settings list to switch a feed off; the name falls back to
        // the whole feed text when no host parses.
        std::string id = "extra:" + feed;
        if (contains(settings.disabledSourceIDs, id)) {
            continue;
        }
        const auto parts = URL::parse(feed);
        std::string name = parts && !parts->host.empty() ? parts->host : feed;
        sources.push_back(std::make_unique<RSSSource>(std::move(id), std::move(name), feed,
                                                      SourceTier::extra, std::vector<std::string>{},
                                                      false));
    }
    return sources;
}

} // namespace

Sources defaultSources(const Settings& settings, const std::filesystem::path& bundle) {
    return sourcesOf(loadConfig(bundle), settings);
}

namespace {

// What a source ended with, and what it said it left out of its answer.
struct Ended {
    FetchRace::Outcome outcome;
    std::optional<std::string> note;
    std::optional<std::string> title;
};

// Keyed by source id: when two sources share an id, the one that ended first serves both.
using Outcomes = std::map<std::string, Ended, std::less<>>;

Outcomes fetchEach(const Sources& sources, const FetchContext& context,
                   const FetchOptions& options) {
    Outcomes outcomes;
    // Each written only by the thread fetching that source, before it ends.
    std::vector<std::optional<std::string>> notes(sources.size());
    std::vector<std::optional<std::string>> titles(sources.size());
    std::vector<bool> finished(sources.size(), false);
    std::size_t done = 0;
    const auto fetch = [&](std::size_t index, std::stop_token stop) {
        // The source calls these while fetching; ended later moves the kept texts into its
        // outcome.
        const auto keepNote = [&notes, index](std::string text) { notes[index] = std::move(text); };
        const auto keepTitle = [&titles, index](std::string text) {
            titles[index] = std::move(text);
        };
        return sources[index]->fetch({stop, context.clock, keepNote, keepTitle});
    };
    // Called one at a time, so reports never overlap and arrive in order of done.
    const auto ended = [&](std::size_t index, FetchRace::Outcome outcome) {
        const FeedSource& source = *sources[index];
        // try_emplace keeps the first outcome for an id, so a second source with that id adds no
        // entry.
        outcomes.try_emplace(source.id(), Ended{std::move(outcome), std::move(notes[index]),
                                                std::move(titles[index])});
        finished[index] = true;
        ++done;
        if (options.progress) {
            // The waiting list holds the names of every source not yet finished, rebuilt on each
            // report.
            Progress progress{done, sources.size(), source.id(), source.name(), {}};
            for (std::size_t other = 0; other < sources.size(); ++other) {
                if (!finished[other]) {
                    progress.waiting.push_back(sources[other]->name());
                }
            }
            options.progress(progress);
        }
    };
    // context.stop is passed on so a cancelled scan stops all fetches.
    FetchRace::run(sources.size(), options.timeLimitSeconds, context.stop, fetch, ended);
    return outcomes;
}

// The items of one source that the scan keeps, and its status.
SourceStatus keep(const FeedSource& source, const Ended& ended, TimePoint now,
                  std::unordered_set<std::string>& seenIDs, std::vector<RawItem>& result) {
    const std::vector<RawItem>& fetched = ended.outcome.items;
    // These two ids get the longer window.
    const bool longWindow = source.id() == "cisa-kev" || source.id() == "hibp";
    const TimePoint windowStart = now - (longWindow ? longAgeWindow : ageWindow);
    std::vector<RawItem> items;
    std::copy_if(fetched.begin(), fetched.end(), std::back_inserter(items),
                 [&](const RawItem& item) { return item.published >= windowStart; });
    // The source's own note is kept; a cut adds to it after "; ".
    SourceStatus status{source.id(), source.name(), true, std::nullopt, now, 0, ended.note};
    status.title = ended.title;
    const std::size_t limit = itemLimit(source.id());
    if (items.size() > limit) {
        const std::string cut =
            "kept the newest " + grouped(limit) + " of " + grouped(items.size()) + " items";
        status.note = status.note ? *status.note + "; " + cut : cut;
        // For example, 700 items against a limit of 500 are cut to the newest 500, noted as "kept
        // the newest 500 of 700 items".
        keepNewest(items, limit);
    }
    // Counts the items after the cut but before duplicate ids are dropped.
    status.itemCount = static_cast<long long>(items.size());
    for (RawItem& item : items) {
        clean(item);
        // An id already taken by an earlier source in the list is skipped, so the earlier source
        // keeps the item.
        if (seenIDs.insert(item.id).second) {
            result.push_back(std::move(item));
        }
    }
    return status;
}

} // namespace

ScanResult fetchAll(const Sources& sources, const FetchContext& context,
                    const FetchOptions& options) {
    const Outcomes outcomes = fetchEach(sources, context, options);
    const TimePoint now = context.clock.now();
    ScanResult result;
    std::unordered_set<std::string> seenIDs;
    for (const auto& source : sources) {
        // at cannot fail: each source's id has an entry, shared when ids repeat.
        const Ended& ended = outcomes.at(source->id());
        if (ended.outcome.error) {
            result.statuses.push_back(
                {source->id(), source->name(), false, errorText(ended.outcome.error), now, 0});
            continue;
        }
        result.statuses.push_back(keep(*source, ended, now, seenIDs, result.items));
    }
    // The plan is built from the kept items before EPSS scores change them.
    SSVCEnrichment::Plan plan = SSVCEnrichment::plan(result.items);
    SSVCEnrichment::Judgements judgements;
    {
        // The plan is a copy, so the SSVC lookup may run while EPSS scores are written.
        const std::jthread ssvc(
            [&] { judgements = SSVCEnrichment::resolve(std::move(plan), options.ssvc, context); });
        attachEPSS(result.items, options.epss, context);
    }
    SSVCEnrichment::apply(result.items, judgements);
    return result;
}

ScanResult scan(const Settings& settings, const std::filesystem::path& bundle, std::stop_token stop,
                const Clock& clock, FetchOptions options) {
    // The configuration is read here on its own; without it, default Endpoints are used.
    const auto config = loadConfig(bundle);
    const Endpoints endpoints = config ? config->endpoints : Endpoints();
    // options is taken by value, so setting both lookups leaves the caller's copy as it was.
    options.epss = epssLookup(endpoints);
    options.ssvc = SSVCEnrichment::lookup(SSVCClient(endpoints), options.dataFolder);
    return fetchAll(sourcesOf(config, settings), FetchContext{stop, clock}, options);
}

} // namespace korvane::Ingestor
