/*
 * Tests Ingestor's config decoding, the building of sources from a bundle's source list and extra
 * feeds, and fetchAll, which fetches sources concurrently under a time limit and merges their
 * items and statuses. Most fetch tests use FakeSource, whose fetch is a supplied function, so each
 * test controls items, delays, notes and failures. A few use RSSSource against LoopbackServer for
 * real HTTP. A ManualClock fixed at now makes every status time and age window exact. Results come
 * as items in listed source order plus one status per source in the same order.
 */
#include "ingestion/Ingestor.hpp"
#include "fetch/FetchErrors.hpp"
#include "fetch/FetchRace.hpp"
#include "ingestion/sources/RSSSource.hpp"

#include "LoopbackServer.hpp"
#include "TestFeeds.hpp"
#include "TestSupport.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <thread>

using namespace korvane;
using korvane::test::LoopbackServer;
using korvane::test::rssFeed;
using korvane::test::TempDir;
using namespace std::chrono_literals;

namespace {

// The fixed scan time. Items are aged relative to it, so window edges fall on exact seconds.
const TimePoint now = utcTime(2026, 3, 10, 12);
constexpr auto day = std::chrono::hours(24);

// Builds a press-tier item whose text fields are empty except the title "title", so tests vary
// only the id, date and meta.
RawItem item(std::string id, TimePoint published, Meta meta = {}) {
    return RawItem{std::move(id),  "", "", SourceTier::press, "title", "", "", published,
                   std::move(meta)};
}

// A source whose fetch is a function, so a test decides what it returns, when and how it fails.
class FakeSource final : public FeedSource {
public:
    using Fetch = std::function<std::vector<RawItem>(const FetchContext&)>;
    FakeSource(std::string id, std::string name, Fetch fetch)
        : m_id(std::move(id))
        , m_name(std::move(name))
        , m_fetch(std::move(fetch)) {}
    const std::string& id() const override { return m_id; }
    const std::string& name() const override { return m_name; }
    SourceTier tier() const override { return SourceTier::press; }
    // Forwards to the test's function, which may block, throw or add notes through the context.
    std::vector<RawItem> fetch(const FetchContext& context) const override {
        return m_fetch(context);
    }

private:
    std::string m_id;
    std::string m_name;
    Fetch m_fetch;
};

// The items are captured once and copied on each call; the delay lets a test choose which source
// finishes first.
FakeSource::Fetch returning(std::vector<RawItem> items, std::chrono::milliseconds delay = 0ms) {
    return [items = std::move(items), delay](const FetchContext&) {
        std::this_thread::sleep_for(delay);
        return items;
    };
}

// Blocks until the fetch is stopped, then fails as a cancelled request does.
std::vector<RawItem> hangUntilStopped(const FetchContext& context) {
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    // The predicate never holds, so the wait returns only once the context's stop token is
    // requested, which is how the scan's deadline or cancellation reaches this source.
    wake.wait(lock, context.stop, [] { return false; });
    // Failing as a cancelled request does lets the scan report it as a timeout or "Cancelled"
    // rather than as an empty success.
    throw CancelledError();
}

// Moves each FakeSource into the Sources container in order, since tests rely on listed position.
Ingestor::Sources list(std::vector<std::unique_ptr<FakeSource>> fakes) {
    Ingestor::Sources sources;
    for (auto& fake : fakes) {
        sources.push_back(std::move(fake));
    }
    return sources;
}

std::unique_ptr<FakeSource> fake(std::string id, FakeSource::Fetch fetch) {
    // Names are "Name of " plus the id, which the progress and status checks rebuild.
    return std::make_unique<FakeSource>(id, "Name of " + id, std::move(fetch));
}

std::vector<std::string> ids(const std::vector<RawItem>& items) {
    std::vector<std::string> result;
    for (const auto& i : items) {
        result.push_back(i.id);
    }
    return result;
}

class IngestorFetchTest : public ::testing::Test {
protected:
    // Fixed at now, so each status time equals now and item ages are exact.
    ManualClock clock{now};

    ScanResult fetchAll(const Ingestor::Sources& sources, Ingestor::FetchOptions options = {},
                        std::stop_token stop = {}) {
        // Passes the stop token and clock as the fetch context; a default-constructed token can
        // never be stopped.
        return Ingestor::fetchAll(sources, {stop, clock}, options);
    }
};

// A resource bundle in a temporary folder.
class BundleTest : public ::testing::Test {
protected:
    TempDir folder;
    std::filesystem::path bundle = folder.path() / "Korvane_KorvaneCore.bundle";

    // The bundle folder exists even in cases that write no file, so only the absence of a sources
    // file is tested.
    BundleTest() { std::filesystem::create_directories(bundle); }
    void write(const std::string& relative, const std::string& text) {
        folder.write(std::filesystem::path("Korvane_KorvaneCore.bundle") / relative, text);
    }
    // Lists ids in the order defaultSources built them.
    static std::vector<std::string> idsOf(const Ingestor::Sources& sources) {
        std::vector<std::string> result;
        for (const auto& source : sources) {
            result.push_back(source->id());
        }
        return result;
    }
};

} // namespace

TEST(IngestorConfigTest, decodingIsStrict) {
    struct Case {
        const char* name;
        const char* json;
        bool decodes;
    };
    // Optional keys may be null and unknown keys are skipped, but a present key of the wrong JSON
    // type fails the whole decode with DecodeError.
    const std::vector<Case> cases = {
        {"minimal", R"({"publisherAllowlist": [], "sources": []})", true},
        {"optional keys null, unknown keys ignored",
         R"({"publisherAllowlist": ["A"], "extra": 1, "sources": [{"id": "a", "name": "A",
            "type": "rss", "url": null, "official": null, "keywordFilter": null, "x": [1]}]})",
         true},
        {"no allowlist", R"({"sources": []})", false},
        {"allowlist of numbers", R"({"publisherAllowlist": [1], "sources": []})", false},
        {"sources an object", R"({"publisherAllowlist": [], "sources": {}})", false},
        {"source not an object", R"({"publisherAllowlist": [], "sources": ["rss"]})", false},
        {"source without type",
         R"({"publisherAllowlist": [], "sources": [{"id": "a", "name": "A"}]})", false},
        {"official as text",
         R"({"publisherAllowlist": [], "sources": [{"id": "a", "name": "A", "type": "rss",
            "official": "yes"}]})",
         false},
        {"keyword filter as text",
         R"({"publisherAllowlist": [], "sources": [{"id": "a", "name": "A", "type": "rss",
            "keywordFilter": "ransomware"}]})",
         false},
        {"port of a URL as number",
         R"({"publisherAllowlist": [], "sources": [{"id": "a", "name": "A", "type": "rss",
            "url": 8080}]})",
         false},
        {"not an object", "[]", false},
    };
    for (const auto& c : cases) {
        if (c.decodes) {
            EXPECT_NO_THROW(Ingestor::Config::fromJson(Json::parse(c.json))) << c.name;
        } else {
            EXPECT_THROW(Ingestor::Config::fromJson(Json::parse(c.json)), DecodeError) << c.name;
        }
    }
}

TEST(IngestorConfigTest, makeSourceNeedsTheKeysOfItsType) {
    const auto make = [](const char* json) {
        return Ingestor::makeSource(Ingestor::Entry::fromJson(Json::parse(json)), {}, {});
    };
    // Each rejected entry yields nullptr: rss needs a url, googlenews a query, and mastodon a user
    // beside its instance. Type names must be known and match case exactly.
    EXPECT_EQ(make(R"({"id": "a", "name": "A", "type": "rss"})"), nullptr);
    EXPECT_EQ(make(R"({"id": "a", "name": "A", "type": "RSS", "url": "http://x.example"})"),
              nullptr);
    EXPECT_EQ(make(R"({"id": "a", "name": "A", "type": "googlenews"})"), nullptr);
    EXPECT_EQ(make(R"({"id": "a", "name": "A", "type": "mastodon", "instance": "m.example"})"),
              nullptr);
    EXPECT_EQ(make(R"({"id": "a", "name": "A", "type": "gopher", "url": "http://x.example"})"),
              nullptr);

    struct TierCase {
        const char* tier;
        SourceTier expected;
    };
    // Only the exact texts "official" and "social" select those tiers; "Official" or no tier falls
    // back to press.
    for (const auto& [tier, expected] : std::vector<TierCase>{{"official", SourceTier::official},
                                                              {"social", SourceTier::social},
                                                              {"Official", SourceTier::press},
                                                              {nullptr, SourceTier::press}}) {
        // Rebuilt each round so a tier set for one case does not carry into the next.
        Json entry = {{"id", "a"}, {"name", "A"}, {"type", "rss"}, {"url", "http://x.example"}};
        if (tier) {
            entry["tier"] = tier;
        }
        const auto source = Ingestor::makeSource(Ingestor::Entry::fromJson(entry), {}, {});
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->tier(), expected) << (tier ? tier : "absent");
    }
}

TEST_F(BundleTest, defaultSourcesAreTheEnabledEntriesThenTheExtraFeeds) {
    write("Resources/config/sources.json", R"({
        "publisherAllowlist": ["Reuters"],
        "sources": [
            {"id": "news", "name": "News", "type": "rss", "url": "https://n.example/feed",
             "tier": "official"},
            {"id": "off", "name": "Off", "type": "rss", "url": "https://o.example/feed"},
            {"id": "gnews", "name": "Google News", "type": "googlenews", "query": "breach"},
            {"id": "masto", "name": "Masto", "type": "mastodon", "instance": "m.example",
             "user": "sec"},
            {"id": "caps", "name": "Caps", "type": "RSS", "url": "https://c.example/feed"}
        ]})");
    Settings settings;
    // Entries are disabled by their entry id and extra feeds by "extra:" plus their URL, so the
    // disabled extra feed is dropped.
    settings.disabledSourceIDs = {"off", "extra:https://disabled.example/feed"};
    settings.extraFeeds = {"https://feeds.example/security.xml", "not a url",
                           "https://disabled.example/feed"};

    const auto sources = Ingestor::defaultSources(settings, bundle);
    // Enabled entries come first as listed, then extra feeds as listed. The "caps" entry is gone
    // because its type "RSS" does not match, and disabled ones leave no gap.
    EXPECT_EQ(idsOf(sources), (std::vector<std::string>{"news", "gnews", "masto",
                                                        "extra:https://feeds.example/security.xml",
                                                        "extra:not a url"}));
    ASSERT_EQ(sources.size(), 5u);
    EXPECT_EQ(sources[0]->tier(), SourceTier::official);
    EXPECT_EQ(sources[1]->tier(), SourceTier::press);
    EXPECT_EQ(sources[2]->tier(), SourceTier::social);
    // An extra feed is named by its URL's host and gets the extra tier; text that is not a URL
    // still becomes a source, named by the whole text.
    EXPECT_EQ(sources[3]->name(), "feeds.example");
    EXPECT_EQ(sources[3]->tier(), SourceTier::extra);
    EXPECT_EQ(dynamic_cast<const RSSSource&>(*sources[3]).url(),
              "https://feeds.example/security.xml");
    EXPECT_EQ(sources[4]->name(), "not a url");
}

TEST_F(BundleTest, theFirstReadableSourcesFileCountsAndABrokenOneLeavesOnlyExtraFeeds) {
    // Builds a valid list with one rss entry whose id shows which file was read.
    const auto config = [](const std::string& id) {
        return R"({"publisherAllowlist": [], "sources": [{"id": ")" + id +
               R"(", "name": "N", "type": "rss", "url": "https://x.example/feed"}]})";
    };
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        std::vector<std::string> expected;
    };
    // Files are tried in the order Resources/config, then config, then the bundle's top level. The
    // first one present decides even when it fails to decode or parse, and then only the extra
    // feeds remain.
    const std::vector<Case> cases = {
        {"Resources/config first",
         {{"Resources/config/sources.json", config("a")}, {"config/sources.json", config("b")}},
         {"a", "extra:https://e.example/feed"}},
        {"then config",
         {{"config/sources.json", config("b")}, {"sources.json", config("c")}},
         {"b", "extra:https://e.example/feed"}},
        {"then the top level",
         {{"sources.json", config("c")}},
         {"c", "extra:https://e.example/feed"}},
        {"broken file, no fallback",
         {{"Resources/config/sources.json", R"({"sources": []})"},
          {"config/sources.json", config("b")}},
         {"extra:https://e.example/feed"}},
        {"not JSON", {{"Resources/config/sources.json", "{"}}, {"extra:https://e.example/feed"}},
        {"no file", {}, {"extra:https://e.example/feed"}},
    };
    Settings settings;
    settings.extraFeeds = {"https://e.example/feed"};
    for (const auto& c : cases) {
        // The bundle is rebuilt for each case so files from an earlier case cannot be found.
        std::filesystem::remove_all(bundle);
        std::filesystem::create_directories(bundle);
        for (const auto& [path, text] : c.files) {
            write(path, text);
        }
        EXPECT_EQ(idsOf(Ingestor::defaultSources(settings, bundle)), c.expected) << c.name;
    }
}

TEST_F(IngestorFetchTest, anEmptyListGivesNothingAndAsksNoScores) {
    bool asked = false;
    Ingestor::FetchOptions options;
    // Records any call so the test can prove no EPSS lookup happens when there are no items.
    options.epss = [&](const std::vector<std::string>&, const FetchContext&) {
        asked = true;
        return std::map<std::string, double>{};
    };
    const ScanResult result = fetchAll({}, options);
    EXPECT_TRUE(result.items.empty());
    EXPECT_TRUE(result.statuses.empty());
    EXPECT_FALSE(asked);
}

TEST_F(IngestorFetchTest, ageWindowsAreThreeDaysAndFifteenForKevAndBreaches) {
    const auto sources = list([] {
        std::vector<std::unique_ptr<FakeSource>> fakes;
        // News keeps items up to exactly three days old: n-3d is kept, while n-3d+1s, one second
        // older, and n-10d are dropped.
        fakes.push_back(fake("news", returning({item("n-now", now), item("n-3d", now - 3 * day),
                                                item("n-3d+1s", now - 3 * day - 1s),
                                                item("n-10d", now - 10 * day)})));
        // cisa-kev and hibp use fifteen days, inclusive at the edge in the same way.
        fakes.push_back(fake(
            "cisa-kev", returning({item("k-10d", now - 10 * day), item("k-15d", now - 15 * day),
                                   item("k-15d+1s", now - 15 * day - 1s)})));
        fakes.push_back(fake(
            "hibp", returning({item("h-15d", now - 15 * day), item("h-16d", now - 16 * day)})));
        return fakes;
    }());
    const ScanResult result = fetchAll(sources);
    EXPECT_EQ(ids(result.items),
              (std::vector<std::string>{"n-now", "n-3d", "k-10d", "k-15d", "h-15d"}));
    ASSERT_EQ(result.statuses.size(), 3u);
    // A status counts kept items only, so news reports 2 of the 4 it fetched; its fields are id,
    // name, ok, error, time and count.
    EXPECT_EQ(result.statuses[0], (SourceStatus{"news", "Name of news", true, {}, now, 2}));
    EXPECT_EQ(result.statuses[1].itemCount, 2);
    EXPECT_EQ(result.statuses[2].itemCount, 1);
}

TEST_F(IngestorFetchTest, repeatedItemIdsKeepTheFirstListedSourcesItem) {
    RawItem fromB = item("shared", now);
    fromB.title = "from b";
    const auto sources = list([&] {
        std::vector<std::unique_ptr<FakeSource>> fakes;
        // "a" finishes last, yet it is listed first and so wins.
        fakes.push_back(fake("a", returning({item("a1", now), item("shared", now)}, 100ms)));
        fakes.push_back(fake("b", returning({fromB, item("b1", now)})));
        return fakes;
    }());
    const ScanResult result = fetchAll(sources);
    // a's items come first because a is listed first. b's copy of "shared" is dropped, and a's
    // copy, titled "title", is kept.
    EXPECT_EQ(ids(result.items), (std::vector<std::string>{"a1", "shared", "b1"}));
    EXPECT_EQ(result.items[1].title, "title");
    // Each status still counts the source's own items, the dropped duplicate included, so b
    // reports 2.
    EXPECT_EQ(result.statuses[0].itemCount, 2);
    EXPECT_EQ(result.statuses[1].itemCount, 2);
}

TEST_F(IngestorFetchTest, sourcesSharingAnIdAreServedByTheFirstToFinish) {
    Ingestor::Sources sources;
    sources.push_back(
        std::make_unique<FakeSource>("same", "Slow", returning({item("slow", now)}, 150ms)));
    // Both sources have id "same"; only the one that finishes first supplies items.
    sources.push_back(std::make_unique<FakeSource>("same", "Fast", returning({item("fast", now)})));
    const ScanResult result = fetchAll(sources);
    EXPECT_EQ(ids(result.items), std::vector<std::string>{"fast"});
    // Each listed source keeps its own status in listed order, even though only one of them
    // supplies items.
    ASSERT_EQ(result.statuses.size(), 2u);
    EXPECT_EQ(result.statuses[0].name, "Slow");
    EXPECT_EQ(result.statuses[0].itemCount, 1);
    EXPECT_EQ(result.statuses[1].name, "Fast");
}

TEST_F(IngestorFetchTest, failuresBecomeStatusesWhileTheOtherSourcesReturn) {
    const auto sources = list([] {
        std::vector<std::unique_ptr<FakeSource>> fakes;
        fakes.push_back(fake("http", [](const FetchContext&) -> std::vector<RawItem> {
            throw HTTPError("HTTP 500 from feeds.example");
        }));
        fakes.push_back(fake("hang", hangUntilStopped));
        fakes.push_back(fake("other", [](const FetchContext&) -> std::vector<RawItem> {
            throw std::runtime_error("Could not resolve host: feeds.example");
        }));
        fakes.push_back(fake("good", returning({item("g", now)})));
        return fakes;
    }());
    Ingestor::FetchOptions options;
    // A short limit makes the hanging source time out quickly; the others fail or return at once.
    options.timeLimitSeconds = 0.3;
    const ScanResult result = fetchAll(sources, options);
    // An HTTPError's or other exception's message becomes lastError, with ok false and a count of
    // 0. The timeout status carries the fixed text "Timed out after 20s", as in the other deadline
    // tests.
    const std::vector<SourceStatus> expected = {
        {"http", "Name of http", false, "HTTP 500 from feeds.example", now, 0},
        {"hang", "Name of hang", false, "Timed out after 20s", now, 0},
        {"other", "Name of other", false, "Could not resolve host: feeds.example", now, 0},
        {"good", "Name of good", true, std::nullopt, now, 1},
    };
    EXPECT_EQ(result.statuses, expected);
    EXPECT_EQ(ids(result.items), std::vector<std::string>{"g"});
}

TEST_F(IngestorFetchTest, aSourcesNoteOnWhatItLostReachesItsHealthyStatusOnly) {
    const auto sources = list([] {
        std::vector<std::unique_ptr<FakeSource>> fakes;
        fakes.push_back(fake("noted", [](const FetchContext& context) {
            // A note added through the context during a fetch is kept for that source's status.
            context.addNote("3 entries without a title or link skipped");
            return std::vector<RawItem>{item("n", now)};
        }));
        fakes.push_back(fake("failed", [](const FetchContext& context) -> std::vector<RawItem> {
            context.addNote("1 entry with unreadable text skipped");
            throw HTTPError("Feed text is not valid UTF-8");
        }));
        fakes.push_back(fake("quiet", returning({item("q", now)})));
        return fakes;
    }());
    const ScanResult result = fetchAll(sources);
    // Only a healthy status carries the note, as its seventh field; the failed source's note is
    // dropped and its error stands alone.
    const std::vector<SourceStatus> expected = {
        {"noted", "Name of noted", true, std::nullopt, now, 1,
         "3 entries without a title or link skipped"},
        {"failed", "Name of failed", false, "Feed text is not valid UTF-8", now, 0},
        {"quiet", "Name of quiet", true, std::nullopt, now, 1},
    };
    EXPECT_EQ(result.statuses, expected);
}

TEST_F(IngestorFetchTest, anErrorTextQuotingAServersBytesBecomesOneShortLineOfText) {
    // As the JSON parser words an error in a long string: it quotes everything it read.
    const std::string quoted = "[json.exception.parse_error.101] parse error at line 1, column "
                               "100010: last read: '\"" +
                               std::string(100'000, 'A') + "\xff\xfe\x01\n\x7f'";
    const auto sources = list([&] {
        std::vector<std::unique_ptr<FakeSource>> fakes;
        fakes.push_back(fake("long", [&](const FetchContext&) -> std::vector<RawItem> {
            throw std::runtime_error(quoted);
        }));
        fakes.push_back(fake("short", [&](const FetchContext&) -> std::vector<RawItem> {
            throw std::runtime_error("bad \xff\x01"
                                     "byte");
        }));
        return fakes;
    }());
    const ScanResult result = fetchAll(sources);
    ASSERT_EQ(result.statuses.size(), 2u);
    // The message is cut to its first 299 bytes plus "…", so the 100,000 quoted bytes and the
    // trailing raw bytes never reach the status.
    EXPECT_EQ(result.statuses[0].lastError, quoted.substr(0, 299) + "…");
    // An invalid byte becomes U+FFFD and a control character is removed.
    EXPECT_EQ(result.statuses[1].lastError, "bad \uFFFDbyte");
}

TEST_F(IngestorFetchTest, progressReportsEachSourceAsItEndsWithTheOnesStillFetching) {
    std::vector<Ingestor::Progress> reports;
    std::mutex mutex;
    std::condition_variable_any twoReported;
    const auto sources = list([&] {
        std::vector<std::unique_ptr<FakeSource>> fakes;
        // "last" ends only once the other two have been reported, failed ones included.
        fakes.push_back(fake("last", [&](const FetchContext& context) {
            std::unique_lock lock(mutex);
            // The wait also ends on the scan's stop token, so the test cannot hang past the
            // deadline if the reports never come.
            twoReported.wait(lock, context.stop, [&] { return reports.size() == 2; });
            return std::vector<RawItem>{item("l", now)};
        }));
        fakes.push_back(fake("good", returning({item("g", now)})));
        fakes.push_back(fake("bad", [](const FetchContext&) -> std::vector<RawItem> {
            throw HTTPError("HTTP 500 from feeds.example");
        }));
        return fakes;
    }());
    Ingestor::FetchOptions options;
    // Called from fetching threads, so the vector is guarded; the notify wakes "last" once two
    // reports are in.
    options.progress = [&](const Ingestor::Progress& progress) {
        {
            const std::lock_guard lock(mutex);
            reports.push_back(progress);
        }
        twoReported.notify_all();
    };
    const ScanResult result = fetchAll(sources, options);
    ASSERT_EQ(result.statuses.size(), 3u);
    EXPECT_EQ(result.statuses[0].lastError, std::nullopt);
    ASSERT_EQ(reports.size(), 3u);
    std::set<std::string> firstTwo;
    for (std::size_t i = 0; i < 2; ++i) {
        // The first two reports come from good and bad in either order, with done counting up from
        // 1 and total staying 3.
        EXPECT_EQ(reports[i].done, i + 1);
        EXPECT_EQ(reports[i].total, 3u);
        EXPECT_EQ(reports[i].finishedName, "Name of " + reports[i].finishedID);
        firstTwo.insert(reports[i].finishedID);
    }
    EXPECT_EQ(firstTwo, (std::set<std::string>{"good", "bad"}));
    // waiting holds the names of sources still running: after the first report two remain, and
    // after the second only last.
    EXPECT_EQ(reports[0].waiting.size(), 2u);
    EXPECT_EQ(reports[1].waiting, std::vector<std::string>{"Name of last"});
    EXPECT_EQ(reports[2].done, 3u);
    EXPECT_EQ(reports[2].finishedID, "last");
    EXPECT_TRUE(reports[2].waiting.empty());
}

TEST_F(IngestorFetchTest, stoppingTheScanStopsEverySource) {
    const auto sources = list([] {
        std::vector<std::unique_ptr<FakeSource>> fakes;
        for (const char* id : {"a", "b", "c"}) {
            fakes.push_back(fake(id, hangUntilStopped));
        }
        return fakes;
    }());
    std::stop_source scan;
    // Runs the scan on another thread so this one can stop it mid-fetch.
    auto running =
        std::async(std::launch::async, [&] { return fetchAll(sources, {}, scan.get_token()); });
    // Gives the three fetches time to start and block before the stop.
    std::this_thread::sleep_for(100ms);
    scan.request_stop();
    // A bounded wait keeps a scan that fails to stop from hanging the test run.
    ASSERT_EQ(running.wait_for(5s), std::future_status::ready);
    for (const auto& status : running.get().statuses) {
        // When the scan itself is stopped, every source reports "Cancelled", not a timeout.
        EXPECT_EQ(status.lastError, "Cancelled") << status.id;
    }
}

TEST_F(IngestorFetchTest, epssScoresAreAttachedByCveWithFourDecimals) {
    const auto sources = list([] {
        std::vector<std::unique_ptr<FakeSource>> fakes;
        fakes.push_back(
            fake("kev", returning({item("k1", now, {{"cve", "cve-2026-0001"}}),
                                   item("k2", now, {{"cve", "cve-2026-0003"}}), item("k3", now)})));
        fakes.push_back(fake("nvd", returning({item("n1", now, {{"cve", "cve-2026-0001"}}),
                                               item("n2", now, {{"cve", "CVE-2026-0009"}})})));
        return fakes;
    }());
    std::vector<std::string> asked;
    Ingestor::FetchOptions options;
    options.epss = [&](const std::vector<std::string>& cves, const FetchContext&) {
        asked = cves;
        // The service answers in upper case; one row is keyed as the item wrote it.
        return std::map<std::string, double>{{"CVE-2026-0001", 0.97312}, {"cve-2026-0003", 0.5}};
    };
    const ScanResult result = fetchAll(sources, options);
    // CVEs are asked once each, as written and in first-seen order: nvd's repeat of cve-2026-0001
    // is not asked again, and k3 has no cve.
    EXPECT_EQ(asked, (std::vector<std::string>{"cve-2026-0001", "cve-2026-0003", "CVE-2026-0009"}));
    ASSERT_EQ(result.items.size(), 5u);
    // Rows match items regardless of case, so CVE-2026-0001 scores both k1 and n1. Scores are
    // written with four decimals: 0.97312 becomes "0.9731" and 0.5 becomes "0.5000".
    EXPECT_EQ(*result.items[0].metaValue("epss"), "0.9731");
    EXPECT_EQ(*result.items[1].metaValue("epss"), "0.5000");
    EXPECT_EQ(result.items[2].metaValue("epss"), nullptr);
    EXPECT_EQ(*result.items[3].metaValue("epss"), "0.9731");
    EXPECT_EQ(result.items[4].metaValue("epss"), nullptr);
    // The typed fact is the stored text's value, so the item scores alike after a reload.
    EXPECT_EQ(result.items[0].facts.epss, 0.9731);
    EXPECT_EQ(result.items[1].facts.epss, 0.5);
    EXPECT_FALSE(result.items[2].facts.epss);

    options.epss = [](const std::vector<std::string>&,
                      const FetchContext&) -> std::map<std::string, double> {
        // A failing EPSS lookup leaves the scores off but keeps every item.
        throw std::runtime_error("EPSS down");
    };
    const ScanResult withoutScores = fetchAll(sources, options);
    EXPECT_EQ(withoutScores.items.size(), 5u);
    EXPECT_EQ(withoutScores.items[0].metaValue("epss"), nullptr);
}

TEST_F(BundleTest, aScanReadsTheConfiguredSourcesFromTheirEndpoints) {
    LoopbackServer server;
    // Strips the scheme so the mastodon instance is host and port; mastodonScheme supplies http.
    const std::string instance = server.origin().substr(std::string("http://").size());
    write("Resources/config/sources.json", R"({
        "publisherAllowlist": ["Reuters"],
        "endpoints": {"googleNews": ")" + server.origin() +
                                               R"(", "mastodonScheme": "http"},
        "sources": [
            {"id": "news", "name": "News", "type": "rss", "url": ")" +
                                               server.url("/news.xml") + R"("},
            {"id": "broken", "name": "Broken", "type": "rss", "url": ")" +
                                               server.url("/broken.xml") + R"("},
            {"id": "gnews", "name": "Google News", "type": "googlenews", "query": "breach"},
            {"id": "masto", "name": "Masto", "type": "mastodon", "instance": ")" +
                                               instance + R"(",
             "user": "sec"}
        ]})");
    // The Google News endpoint is answered at /rss/search and the mastodon user's feed at
    // /@sec.rss, both on the same server.
    server.serve("/news.xml", rssFeed({{.title = "Bank breach", .guid = "1"}}));
    server.serve("/broken.xml", "", "text/html", 500);
    server.serve("/rss/search",
                 rssFeed({{.title = "Hack - Reuters", .guid = "2", .source = "Reuters"}}));
    server.serve("/@sec.rss", rssFeed({{.title = "New malware strain", .guid = "3"}}));
    const ManualClock clock(now);

    const ScanResult result = Ingestor::scan(Settings(), bundle, {}, clock);
    // Item ids are the source id, a colon and the feed guid; the broken feed adds nothing.
    EXPECT_EQ(ids(result.items), (std::vector<std::string>{"news:1", "gnews:2", "masto:3"}));
    ASSERT_EQ(result.statuses.size(), 4u);
    // A 500 response becomes "HTTP 500 from" plus the host, here the loopback address.
    EXPECT_EQ(result.statuses[1].lastError, "HTTP 500 from 127.0.0.1");
}

TEST_F(IngestorFetchTest, aHangingFeedTimesOutWhileTheOthersReturn) {
    LoopbackServer server;
    // This path never answers, so only the deadline ends that fetch.
    server.hang("/hang.xml");
    server.serve("/ok.xml", rssFeed({{.title = "Breach", .guid = "1"}}));
    Ingestor::Sources sources;
    sources.push_back(std::make_unique<RSSSource>("hang", "Hang", server.url("/hang.xml"),
                                                  SourceTier::press, std::vector<std::string>{},
                                                  false));
    sources.push_back(std::make_unique<RSSSource>(
        "ok", "OK", server.url("/ok.xml"), SourceTier::press, std::vector<std::string>{}, false));
    Ingestor::FetchOptions options;
    // Half a second bounds the whole test; the served feed returns well within it.
    options.timeLimitSeconds = 0.5;
    const ScanResult result = fetchAll(sources, options);
    ASSERT_EQ(result.statuses.size(), 2u);
    EXPECT_EQ(result.statuses[0].lastError, "Timed out after 20s");
    EXPECT_TRUE(result.statuses[1].ok);
    EXPECT_EQ(ids(result.items), std::vector<std::string>{"ok:1"});
}

TEST_F(IngestorFetchTest, sourcesOnSeveralHostsAreFetchedAtTheSameTime) {
    // Four hosts of eight slow feeds each: the caps on connections (16, 4 per host) let two rounds
    // of 16 run, where one feed after another would take 32 s.
    std::vector<std::unique_ptr<LoopbackServer>> servers;
    Ingestor::Sources sources;
    for (int host = 0; host < 4; ++host) {
        auto& server = *servers.emplace_back(std::make_unique<LoopbackServer>());
        for (int i = 0; i < 8; ++i) {
            const std::string path = "/feed" + std::to_string(i) + ".xml";
            server.serveAfter(path, 1000ms, rssFeed({{.title = "Breach", .guid = "1"}}));
            const std::string id = std::to_string(host) + "-" + std::to_string(i);
            sources.push_back(std::make_unique<RSSSource>(
                id, "S", server.url(path), SourceTier::press, std::vector<std::string>{}, false));
        }
    }
    const auto start = std::chrono::steady_clock::now();
    const ScanResult result = fetchAll(sources);
    // Two rounds of one second each take about 2 s, so 8 s leaves slack while still failing a
    // one-at-a-time run.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 8s);
    EXPECT_EQ(result.items.size(), 32u);
}

TEST_F(IngestorFetchTest, aFixedPoolFetchesAndSourcesWaitingForItShareTheScansDeadline) {
    std::mutex mutex;
    int running = 0;
    int mostAtOnce = 0;
    int started = 0;
    // Counts starts and the peak number running at once under the mutex, then blocks until
    // stopped.
    const auto busy = [&](const FetchContext& context) -> std::vector<RawItem> {
        {
            const std::lock_guard lock(mutex);
            ++started;
            mostAtOnce = std::max(mostAtOnce, ++running);
        }
        hangUntilStopped(context);
        return {};
    };
    const auto sources = list([&] {
        std::vector<std::unique_ptr<FakeSource>> fakes;
        for (int i = 0; i < 40; ++i) {
            fakes.push_back(fake("s" + std::to_string(i), [&](const FetchContext& context) {
                const auto items = busy(context);
                const std::lock_guard lock(mutex);
                --running;
                return items;
            }));
        }
        return fakes;
    }());
    Ingestor::FetchOptions options;
    options.timeLimitSeconds = 0.3;
    const ScanResult result = fetchAll(sources, options);
    // The peak equals FetchRace::maxRunning, so the 40 sources never run beyond that cap.
    EXPECT_EQ(mostAtOnce, int(FetchRace::maxRunning));
    // The sources that never got a thread before the deadline are not started late.
    EXPECT_EQ(started, int(FetchRace::maxRunning));
    ASSERT_EQ(result.statuses.size(), 40u);
    for (const SourceStatus& status : result.statuses) {
        // Every source times out, the ones that never started included, because they share the
        // scan's deadline.
        EXPECT_EQ(status.lastError, "Timed out after 20s") << status.id;
    }
}

TEST_F(IngestorFetchTest, aScanKeepsTheNewestItemsOfASourceUpToItsBound) {
    const auto items = [](std::size_t count) {
        std::vector<RawItem> list;
        for (std::size_t i = 0; i < count; ++i) {
            // Oldest in the middle of the list, so the cut is by date and not by position.
            const auto age = std::chrono::seconds(i % 2 == 0 ? i : count + i);
            list.push_back(item("i" + std::to_string(i), now - age));
        }
        return list;
    };
    struct Case {
        std::string id;
        std::size_t count;
        std::size_t kept;
        std::optional<std::string> note;
    };
    // news keeps 500 and cisa-kev 2,000, while nvd-critical at 2,000 is not cut. A cut adds a note
    // whose counts use thousands separators.
    const std::vector<Case> cases = {
        {"news", 500, 500, std::nullopt},
        {"news", 95'000, 500, "kept the newest 500 of 95,000 items"},
        {"cisa-kev", 2'500, 2'000, "kept the newest 2,000 of 2,500 items"},
        {"nvd-critical", 2'000, 2'000, std::nullopt},
    };
    for (const Case& c : cases) {
        Ingestor::Sources sources;
        const std::vector<RawItem> fetched = items(c.count);
        sources.push_back(fake(c.id, returning(fetched)));
        const ScanResult result = fetchAll(sources);
        ASSERT_EQ(result.statuses.size(), 1u);
        EXPECT_EQ(result.statuses[0].itemCount, (long long)c.kept) << c.id << c.count;
        EXPECT_EQ(result.statuses[0].note, c.note) << c.id << c.count;
        // In the order fetched, and none older than an item left out.
        std::vector<RawItem> left;
        // Walks the fetched list beside the result: kept items must appear as an in-order
        // subsequence, and the rest are collected as left out.
        auto kept = result.items.begin();
        for (const RawItem& item : fetched) {
            if (kept != result.items.end() && *kept == item) {
                ++kept;
            } else {
                left.push_back(item);
            }
        }
        EXPECT_EQ(kept, result.items.end()) << c.id << c.count;
        const auto byDate = [](const RawItem& a, const RawItem& b) {
            return a.published < b.published;
        };
        // Every kept item must be at least as new as the newest left-out one.
        if (!left.empty()) {
            EXPECT_GE(std::min_element(result.items.begin(), result.items.end(), byDate)->published,
                      std::max_element(left.begin(), left.end(), byDate)->published)
                << c.id << c.count;
        }
    }
}

TEST_F(IngestorFetchTest, everyTextOfAnItemArrivesWithoutControlCharacters) {
    RawItem hostile{"feed:1\x1b[2J",
                    "feed",
                    "Feed\u202E",
                    SourceTier::press,
                    "Acme\x1b]0;owned\x07 breach\r\nCritical  forged line",
                    "Summary\u009b31m \u2066isolated\u2069",
                    "https://example.com/\x1b]8;;file:///etc/passwd\x1b\\",
                    now,
                    {{"victim", "Acme\u202Eecnis"},
                     {"group", "Lock\x07"
                               "Bit"}}};
    // Cleaning the first item's id gives this one's id, so the two collide once cleaned.
    RawItem sameAfterCleaning = hostile;
    sameAfterCleaning.id = "feed:1[2J";
    const auto sources = list([&] {
        std::vector<std::unique_ptr<FakeSource>> fakes;
        fakes.push_back(fake("feed", returning({hostile, sameAfterCleaning})));
        return fakes;
    }());
    const ScanResult result = fetchAll(sources);
    // Only one item survives, which shows that duplicate ids are matched after cleaning.
    ASSERT_EQ(result.items.size(), 1u);
    const RawItem& clean = result.items[0];
    EXPECT_EQ(clean.id, "feed:1[2J");
    EXPECT_EQ(clean.sourceName, "Feed");
    // Escape and bell bytes are removed, leaving their printable tails. The CR LF pair becomes one
    // space, while the double space stays.
    EXPECT_EQ(clean.title, "Acme]0;owned breach Critical  forged line");
    // The C1 control U+009B and the isolate marks U+2066 and U+2069 are removed.
    EXPECT_EQ(clean.summary, "Summary31m isolated");
    // The URL loses its escape bytes in the same way.
    EXPECT_EQ(clean.url, "https://example.com/]8;;file:///etc/passwd\\");
    // Meta values are cleaned too: the U+202E override and the bell disappear.
    EXPECT_EQ(clean.meta, (Meta{{"victim", "Acmeecnis"}, {"group", "LockBit"}}));
}
