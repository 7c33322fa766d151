/*
 * Drives SSVC enrichment end to end against a local HTTP server that serves CVE records. plan
 * picks which items need a decision, resolve asks the client and an optional on-disk cache about
 * each CVE, and apply writes the decisions back into item meta and facts. The fixture's
 * RecordService is shared with the server's handler threads; it records which CVEs were asked and
 * how many requests overlapped. Tests cover request deduplication, malformed answers, a
 * per-request time limit, the per-scan cap and concurrency, cache expiry, corrupt cache files, and
 * SSVCCache eviction and decoding.
 */
#include "ingestion/SSVCEnrichment.hpp"
#include "ingestion/SSVCCache.hpp"
#include "ingestion/sources/SSVCClient.hpp"

#include "SourceTestSupport.hpp"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

// Builds a CVE record whose CISA-ADP container carries an ssvc metric with the given options;
// padding fills the English description to grow the body.
std::string record(const std::string& cve, const std::string& options,
                   const std::string& padding = "") {
    return R"({"cveMetadata": {"cveId": ")" + cve + R"("}, "containers": {"cna": {"descriptions":
        [{"lang": "en", "value": ")" +
           padding + R"("}]}, "adp": [{"providerMetadata":
        {"shortName": "CISA-ADP"}, "metrics": [{"other": {"type": "ssvc", "content": {"options": )" +
           options + R"(, "timestamp": "2026-07-20T04:00:00Z"}}}]}]}})";
}

// Option lists in the record's own key spelling; the tests expect act to yield a decision.
const std::string act =
    R"([{"Exploitation": "active"}, {"Automatable": "yes"}, {"Technical Impact": "total"}])";
const std::string track =
    R"([{"Exploitation": "none"}, {"Automatable": "no"}, {"Technical Impact": "partial"}])";

// The record API: answers per CVE id, 404 for the others, and requests that hang until the
// server stops. Counts requests and how many ran at once; shared with the handler threads.
struct RecordService {
    // Guards every field below except released, which the hanging loop polls without the lock.
    std::mutex mutex;
    std::map<std::string, std::string> records;
    std::map<std::string, std::string> contentTypes;
    std::set<std::string> hanging;
    std::vector<std::string> asked;
    // Extra wait before each answer, so that concurrent requests overlap long enough to be
    // counted.
    std::chrono::milliseconds delay{0};
    std::atomic<bool> released = false;
    // running counts the requests in progress, and mostAtOnce keeps its peak.
    int running = 0;
    int mostAtOnce = 0;
};

class SSVCEnrichmentTest : public test::SourceTest {
protected:
    // Held by shared_ptr and copied into the handler, so handler threads still running after the
    // fixture ends keep it alive.
    std::shared_ptr<RecordService> service = std::make_shared<RecordService>();

    void SetUp() override {
        server.handle(R"(/api/cve/(.+))",
                      [service = service](const httplib::Request& req, httplib::Response& res) {
                          const std::string cve = req.matches[1];
                          std::unique_lock lock(service->mutex);
                          service->asked.push_back(cve);
                          // Counted under the lock on entry, so mostAtOnce sees every request that
                          // has started but not finished.
                          service->mostAtOnce = std::max(service->mostAtOnce, ++service->running);
                          const auto delay = service->delay;
                          const bool hangs = service->hanging.contains(cve);
                          // The lock is dropped before waiting, because holding it would serialize
                          // requests and keep mostAtOnce at 1.
                          lock.unlock();
                          std::this_thread::sleep_for(delay);
                          // A hanging CVE waits until TearDown sets released, so its request
                          // outlives the client's time limit.
                          while (hangs && !service->released) {
                              std::this_thread::sleep_for(10ms);
                          }
                          lock.lock();
                          --service->running;
                          const auto found = service->records.find(cve);
                          if (found == service->records.end()) {
                              // Unknown CVEs get a 404 with a JSON error body.
                              res.status = 404;
                              res.set_content(R"({"error": "CVE_RECORD_DNE"})", "application/json");
                              return;
                          }
                          const auto type = service->contentTypes.find(cve);
                          // Without a registered type the body goes out as
                          // application/octet-stream, and the tests still expect decisions from
                          // such answers.
                          res.set_content(found->second, type == service->contentTypes.end()
                                                             ? "application/octet-stream"
                                                             : type->second);
                      });
    }

    // Releases hanging handlers so the server can stop.
    void TearDown() override { service->released = true; }

    Endpoints ssvcEndpoints() const {
        Endpoints e = endpoints();
        // Routes SSVC lookups to this server's record path.
        e.ssvc = server.url("/api/cve");
        return e;
    }

    void serve(const std::string& cve, std::string body, std::string type = {}) {
        const std::lock_guard lock(service->mutex);
        service->records[cve] = std::move(body);
        // An empty type leaves any earlier type for the CVE in place; with none registered, the
        // default applies.
        if (!type.empty()) {
            service->contentTypes[cve] = std::move(type);
        }
    }

    std::vector<std::string> asked() {
        const std::lock_guard lock(service->mutex);
        return service->asked;
    }

    SSVCEnrichment::Lookup lookup(std::optional<std::filesystem::path> folder = std::nullopt,
                                  double timeLimit = SSVCClient::requestTimeLimitSeconds) const {
        // A folder turns on the on-disk cache, and timeLimit bounds each request in seconds.
        return SSVCEnrichment::lookup(SSVCClient(ssvcEndpoints(), timeLimit), std::move(folder));
    }

    // What a scan does after its sources: plan, look up, apply.
    void enrich(std::vector<RawItem>& items, const SSVCEnrichment::Lookup& lookup) const {
        // resolve reads the time from the fixture clock, so clock.advance drives cache expiry.
        SSVCEnrichment::apply(items, SSVCEnrichment::resolve(SSVCEnrichment::plan(items), lookup,
                                                             FetchContext{{}, clock}));
    }

    RawItem item(const std::string& id, const std::string& cve, TimePoint published = {}) const {
        RawItem i;
        i.id = id;
        i.sourceID = "cisa-kev";
        i.sourceName = "CISA KEV";
        i.published = published;
        i.meta = {{"cve", cve}};
        // markKEV marks the item as a KEV entry before it reaches plan.
        i.markKEV();
        return i;
    }
};

} // namespace

TEST_F(SSVCEnrichmentTest, eachCVEIsAskedOnceAndItsItemsCarryTheDecision) {
    serve("CVE-2026-1001", record("CVE-2026-1001", act));
    RawItem nvd = item("nvd:CVE-2026-1002", "CVE-2026-1002");
    nvd.setSSVC({SSVC::Exploitation::none, SSVC::Automatable::yes, SSVC::TechnicalImpact::total},
                "2026-07-01T00:00:00Z");
    std::vector<RawItem> items = {item("kev:1001", "CVE-2026-1001"),
                                  item("press:1001", "cve-2026-1001"), nvd,
                                  item("kev:1002", "CVE-2026-1002")};
    // Four items share two CVEs: 1001 is asked once despite its lowercase spelling, and 1002 takes
    // the decision the NVD item already carried.
    enrich(items, lookup());

    // The decision NVD copied serves the KEV item of the same CVE without a request.
    EXPECT_EQ(asked(), std::vector<std::string>{"CVE-2026-1001"});
    for (const RawItem& i : items) {
        ASSERT_TRUE(i.facts.ssvc) << i.id;
        ASSERT_TRUE(i.metaValue("ssvc")) << i.id;
    }
    EXPECT_EQ(*items[0].metaValue("ssvc"), "active,yes,total");
    EXPECT_EQ(*items[0].metaValue("ssvcTime"), "2026-07-20T04:00:00Z");
    EXPECT_EQ(*items[1].metaValue("ssvc"), "active,yes,total");
    EXPECT_EQ(*items[3].metaValue("ssvc"), "none,yes,total");
    EXPECT_EQ(*items[3].metaValue("ssvcTime"), "2026-07-01T00:00:00Z");
    test::expectFactsAsReadBack(items);
}

TEST_F(SSVCEnrichmentTest, hostileAnswersLeaveOnlyTheirItemWithoutADecision) {
    struct Case {
        const char* name;
        std::string cve;
        std::string body;
        std::string type;
        bool decided;
    };
    // Ten mebibytes of filler, to show that a large record is still decided.
    const std::string tenMegabytes(10 * 1024 * 1024, 'x');
    const std::vector<Case> cases = {
        {"no ADP container", "CVE-2026-2001",
         R"({"cveMetadata": {"cveId": "CVE-2026-2001"}, "containers": {"cna": {}}})", "", false},
        {"unknown values", "CVE-2026-2002",
         record(
             "CVE-2026-2002",
             R"([{"Exploitation": "rampant"}, {"Automatable": "yes"}, {"Technical Impact": "total"}])"),
         "", false},
        {"HTML", "CVE-2026-2003", "<html><body><h1>Rate limited</h1></body></html>", "text/html",
         false},
        {"another CVE's record", "CVE-2026-2004", record("CVE-2026-9999", act), "", false},
        {"no record (404)", "CVE-2026-2005", "", "", false},
        {"a 10 MB record", "CVE-2026-2006", record("CVE-2026-2006", act, tenMegabytes), "", true},
        {"options in another order", "CVE-2026-2007",
         record(
             "CVE-2026-2007",
             R"([{"Technical Impact": "total"}, {"Automatable": "yes"}, {"Exploitation": "active"}])"),
         "", true},
    };
    std::vector<RawItem> items;
    for (const Case& c : cases) {
        // An empty body is never served, so that CVE gets the 404.
        if (!c.body.empty()) {
            serve(c.cve, c.body, c.type);
        }
        // Items are pushed in case order, so items[i] belongs to cases[i].
        items.push_back(item(c.name, c.cve));
    }
    // A valid record after the failures shows that bad answers do not stop the others.
    serve("CVE-2026-2009", record("CVE-2026-2009", act));
    items.push_back(item("a good record beside them", "CVE-2026-2009"));

    enrich(items, lookup());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(items[i].facts.ssvc.has_value(), cases[i].decided) << cases[i].name;
    }
    EXPECT_TRUE(items.back().facts.ssvc);
}

TEST_F(SSVCEnrichmentTest, aRecordThatNeverComesCostsOnlyItsItemAndEndsWithTheTimeLimit) {
    serve("CVE-2026-2101", record("CVE-2026-2101", act));
    serve("CVE-2026-2102", record("CVE-2026-2102", act));
    // With a 0.3 second limit the hanging request is abandoned, while the other CVE still gets its
    // answer.
    service->hanging.insert("CVE-2026-2101");
    std::vector<RawItem> items = {item("hangs", "CVE-2026-2101"), item("answers", "CVE-2026-2102")};
    enrich(items, lookup(std::nullopt, 0.3)); // the hanging answer alone would never end
    EXPECT_FALSE(items[0].facts.ssvc);
    EXPECT_TRUE(items[1].facts.ssvc);
}

TEST_F(SSVCEnrichmentTest, aScanAsksFourAtOnceAndAtMostAHundredNewestFirst) {
    // Each answer waits 10 ms so that requests overlap and the peak exceeds 1.
    service->delay = 10ms;
    std::vector<RawItem> items;
    for (int n = 0; n < 120; ++n) {
        const std::string cve = "CVE-2026-" + std::to_string(30000 + n);
        serve(cve, record(cve, track));
        // CVE n is published n hours after the first, so higher numbers are newer.
        items.push_back(item("kev:" + cve, cve, utcTime(2026, 7, 1) + std::chrono::hours(n)));
    }
    items.push_back(item("not an id", "CVE-2026-1/../../admin"));
    items.push_back(item("not an id either", "CVE-2026-12345?x=1"));
    enrich(items, lookup());

    const auto requested = asked();
    // Of 122 candidates exactly lookupsPerScan are asked; the set checks below put that cap at
    // 100, CVEs 30020 through 30119.
    EXPECT_EQ(requested.size(), SSVCEnrichment::lookupsPerScan);
    EXPECT_LE(service->mostAtOnce, int(SSVCClient::simultaneousRequests));
    // A peak above one shows the requests really run in parallel.
    EXPECT_GT(service->mostAtOnce, 1);
    const std::set<std::string> set(requested.begin(), requested.end());
    EXPECT_FALSE(set.contains("CVE-2026-30019")); // the twenty oldest wait for the next scan
    EXPECT_TRUE(set.contains("CVE-2026-30020"));
    EXPECT_TRUE(set.contains("CVE-2026-30119"));
}

TEST_F(SSVCEnrichmentTest, theCacheAnswersADecisionForADayAndNoDecisionForSixHours) {
    const test::TempDir folder;
    serve("CVE-2026-4001", record("CVE-2026-4001", act));
    serve("CVE-2026-4002", R"({"containers": {"adp": []}})");
    // Each scan builds fresh items against the same cache folder: one CVE with a decision, one
    // whose record has none, and one with no record at all.
    const auto scan = [&] {
        std::vector<RawItem> items = {item("decided", "CVE-2026-4001"),
                                      item("undecided", "CVE-2026-4002"),
                                      item("missing", "CVE-2026-4003")};
        enrich(items, lookup(folder.path()));
        return items;
    };
    // The second scan takes the first scan's decision from the cache.
    EXPECT_EQ(scan()[0].facts.ssvc, scan()[0].facts.ssvc);
    EXPECT_EQ(asked().size(), 3u); // the second scan asked nothing

    clock.advance(5h);
    EXPECT_TRUE(scan()[0].facts.ssvc);
    EXPECT_EQ(asked().size(), 3u);

    clock.advance(2h); // seven hours on: only what had no decision is asked again
    scan();
    // The two CVEs without a decision are asked again: 3 + 2 = 5.
    EXPECT_EQ(asked().size(), 5u);

    clock.advance(18h); // a day and an hour after the decision was read
    scan();
    const auto requested = asked();
    // At 25 hours the decision has expired, so 4001 is asked a second time.
    EXPECT_EQ(std::count(requested.begin(), requested.end(), "CVE-2026-4001"), 2);
}

TEST_F(SSVCEnrichmentTest, aCorruptCacheIsIgnoredAndRebuilt) {
    const test::TempDir folder;
    // A truncated JSON file sits where the cache is read.
    const auto file = folder.write(std::string(SSVCCache::fileName), "{\"records\": [1, {\"cve\"");
    serve("CVE-2026-5001", record("CVE-2026-5001", act));
    std::vector<RawItem> items = {item("kev", "CVE-2026-5001")};
    enrich(items, lookup(folder.path()));
    EXPECT_TRUE(items[0].facts.ssvc);
    // The lookup wrote a new cache file holding only the record it fetched.
    const SSVCCache rebuilt = SSVCCache::load(file);
    ASSERT_EQ(rebuilt.size(), 1u);
    EXPECT_TRUE(rebuilt.fresh("CVE-2026-5001", clock.now()));
}

TEST(SSVCCacheTest, keepsTheNewestReadsAndSkipsEntriesItCannotRead) {
    SSVCCache cache;
    const TimePoint start = utcTime(2026, 7, 1);
    // capacity + 1 entries with read times one second apart, so the earliest is evicted.
    for (std::size_t n = 0; n <= SSVCCache::capacity; ++n) {
        cache.put("CVE-2026-" + std::to_string(100000 + n), {start + std::chrono::seconds(n), {}});
    }
    EXPECT_EQ(cache.size(), SSVCCache::capacity);
    // At start + capacity seconds the first entry is gone, while the second is still present and
    // fresh.
    EXPECT_FALSE(cache.fresh("CVE-2026-100000", start + std::chrono::seconds(SSVCCache::capacity)));
    EXPECT_TRUE(cache.fresh("CVE-2026-100001", start + std::chrono::seconds(SSVCCache::capacity)));

    // Entries with an unreadable read time, an unknown option value, or no object form are
    // skipped; the entry without ssvc is kept, giving two.
    const SSVCCache read = SSVCCache::decode(R"({"version": 1, "records": [
        {"cve": "CVE-2026-1", "read": "2026-07-01T00:00:00Z", "ssvc": "active,yes,total"},
        {"cve": "CVE-2026-2", "read": "yesterday"},
        {"cve": "CVE-2026-3", "read": "2026-07-01T00:00:00Z", "ssvc": "rampant,yes,total"},
        "CVE-2026-4",
        {"cve": "CVE-2026-5", "read": "2026-07-01T00:00:00Z", "kevDateAdded": "2026-06-30"}]})");
    EXPECT_EQ(read.size(), 2u);
    const auto* decided = read.fresh("CVE-2026-1", utcTime(2026, 7, 1, 12));
    ASSERT_TRUE(decided);
    EXPECT_TRUE(decided->judgement.ssvc);
    // Encoding the decoded cache again gives identical text.
    EXPECT_EQ(SSVCCache::decode(read.encode()).encode(), read.encode());
    // A read in the future (the clock was set back) is not trusted.
    EXPECT_FALSE(read.fresh("CVE-2026-1", utcTime(2026, 6, 30)));
}
