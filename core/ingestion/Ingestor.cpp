#include "ingestion/Ingestor.hpp"

#include "fetch/Url.hpp"
#include "fetch/WithTimeout.hpp"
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
#include "text/TextClean.hpp"

#include <algorithm>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_set>

namespace korvane::Ingestor {

namespace {

constexpr auto ageWindow = std::chrono::seconds(259'200);       // 3 days
constexpr auto longAgeWindow = std::chrono::seconds(1'296'000); // 15 days

std::optional<std::string> optionalString(const Json& json, std::string_view key) {
    const Json* value = JsonRead::optionalField(json, key);
    return value ? std::optional(JsonRead::asString(*value, key)) : std::nullopt;
}

bool contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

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
    if (head.size() < what.size() || TextClean::prefix(head, longest + 1) != text) {
        text = TextClean::prefix(text, longest - 1) + "\u2026";
    }
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = ' ';
        }
    }
    return text;
}

struct Outcome {
    std::vector<RawItem> items;
    std::optional<std::string> error;
    std::optional<std::string> note;
};

Outcome fetchOne(const FeedSource& source, const FetchContext& context, double timeLimit) {
    // The race awaits the fetch, so the note is written before it is read.
    std::optional<std::string> note;
    const auto keepNote = [&note](std::string text) { note = std::move(text); };
    try {
        auto items = withTimeout(
            timeLimit,
            [&](std::stop_token stop) {
                return source.fetch({stop, context.clock, keepNote});
            },
            context.stop);
        return {std::move(items), std::nullopt, std::move(note)};
    } catch (const std::exception& error) {
        return {{}, statusText(error.what()), std::nullopt};
    } catch (...) {
        return {{}, "Unknown error", std::nullopt};
    }
}

void attachEPSS(std::vector<RawItem>& items, const EPSSLookup& lookup,
                const FetchContext& context) {
    std::vector<std::string> cves;
    std::set<std::string, std::less<>> seen;
    for (const RawItem& item : items) {
        if (const std::string* cve = item.metaValue("cve"); cve && seen.insert(*cve).second) {
            cves.push_back(*cve);
        }
    }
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

std::optional<Config> loadConfig(const std::filesystem::path& bundle) {
    for (const auto& folder : {bundle / "Resources" / "config", bundle / "config", bundle}) {
        const auto bytes = FileIO::readAll(folder / "sources.json");
        if (!bytes) {
            continue;
        }
        try {
            return Config::fromJson(Json::parse(*bytes));
        } catch (const std::exception&) {
            return std::nullopt; // a broken file is not replaced by one further down
        }
    }
    return std::nullopt;
}

std::unique_ptr<FeedSource> makeSource(const Entry& entry,
                                       const std::vector<std::string>& allowlist,
                                       const Endpoints& endpoints) {
    if (entry.type == "rss") {
        if (!entry.url) {
            return nullptr;
        }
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

EPSSLookup epssLookup(const Endpoints& endpoints) {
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
        std::string id = "extra:" + feed;
        if (contains(settings.disabledSourceIDs, id)) {
            continue;
        }
        const auto parts = Url::parse(feed);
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

ScanResult fetchAll(const Sources& sources, const FetchContext& context,
                    const FetchOptions& options) {
    std::mutex mutex;
    // Keyed by source id; when two sources share an id, the one that finished first serves both.
    std::map<std::string, Outcome, std::less<>> outcomes;
    std::vector<bool> finished(sources.size(), false);
    std::size_t done = 0;
    {
        std::vector<std::jthread> workers;
        workers.reserve(sources.size());
        for (std::size_t index = 0; index < sources.size(); ++index) {
            workers.emplace_back([&, index, &source = *sources[index]] {
                Outcome outcome = fetchOne(source, context, options.timeLimitSeconds);
                const std::lock_guard lock(mutex);
                outcomes.try_emplace(source.id(), std::move(outcome));
                finished[index] = true;
                ++done;
                if (options.progress) {
                    // Under the lock, so reports never overlap and arrive in order of done.
                    Progress progress{done, sources.size(), source.id(), source.name(), {}};
                    for (std::size_t other = 0; other < sources.size(); ++other) {
                        if (!finished[other]) {
                            progress.waiting.push_back(sources[other]->name());
                        }
                    }
                    options.progress(progress);
                }
            });
        }
    }

    const TimePoint now = context.clock.now();
    ScanResult result;
    std::unordered_set<std::string> seenIDs;
    for (const auto& source : sources) {
        const Outcome& outcome = outcomes.at(source->id());
        if (outcome.error) {
            result.statuses.push_back(
                {source->id(), source->name(), false, *outcome.error, now, 0});
            continue;
        }
        const bool longWindow = source->id() == "cisa-kev" || source->id() == "hibp";
        const TimePoint windowStart = now - (longWindow ? longAgeWindow : ageWindow);
        long long kept = 0;
        for (const RawItem& item : outcome.items) {
            if (item.published < windowStart) {
                continue;
            }
            ++kept;
            if (seenIDs.insert(item.id).second) {
                result.items.push_back(item);
            }
        }
        result.statuses.push_back(
            {source->id(), source->name(), true, std::nullopt, now, kept, outcome.note});
    }
    attachEPSS(result.items, options.epss, context);
    return result;
}

ScanResult scan(const Settings& settings, const std::filesystem::path& bundle, std::stop_token stop,
                const Clock& clock, FetchOptions options) {
    const auto config = loadConfig(bundle);
    options.epss = epssLookup(config ? config->endpoints : Endpoints());
    return fetchAll(sourcesOf(config, settings), FetchContext{stop, clock}, options);
}

} // namespace korvane::Ingestor
