// One scan of every source type at once against services that answer with hostile documents and
// transfers: it still ends within its race (plus the EPSS lookup), each failure reads as one short
// line of text, memory stays bounded, and the store commits and saves a file it can load again.
#include "fetch/FetchRace.hpp"
#include "fetch/HTTP.hpp"
#include "ingestion/Ingestor.hpp"
#include "ingestion/sources/EPSSClient.hpp"
#include "ingestion/sources/RSSSource.hpp"
#include "model/SettingsIO.hpp"
#include "pipeline/Pipeline.hpp"
#include "resources/EntityDB.hpp"
#include "resources/Rules.hpp"
#include "runtime/ManualExecutor.hpp"
#include "scoring/ScoringEngine.hpp"
#include "store/Composition.hpp"
#include "store/EventStore.hpp"
#include "store/EventsFile.hpp"
#include "text/TextClean.hpp"

#include "LoopbackServer.hpp"
#include "SourceTestSupport.hpp"
#include "TestFeeds.hpp"
#include "TestSupport.hpp"

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <thread>

using namespace korvane;
using namespace std::chrono_literals;
using korvane::test::LoopbackServer;
using korvane::test::TempDir;

namespace {

// The race of each source, long enough for an oversized answer to reach the size limit first,
// also on a busy machine with the sanitizers checking every copy; production keeps 20 s.
#ifdef KORVANE_SANITIZED
constexpr double race = 15;
#else
constexpr double race = 5;
#endif
// Body size for the oversized and gzip-bomb services, far above any response limit the client
// keeps.
constexpr std::size_t oneGiB = std::size_t(1) << 30;

// Accepts connections on 127.0.0.1 and resets each one at once.
class ResettingServer {
public:
    // Binds port 0 so the kernel picks a free loopback port, and getsockname then reads that port
    // back. Any failing step throws before the thread starts.
    ResettingServer() {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_socket, 64) != 0 ||
            ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("resetting server cannot listen");
        }
        m_port = ntohs(address.sin_port);
        // accept blocks, so the stop request alone cannot end the loop. The destructor's shutdown
        // makes accept fail, and the loop then sees the stop request.
        m_thread = std::jthread([this](std::stop_token stop) {
            while (!stop.stop_requested()) {
                const int client = ::accept(m_socket, nullptr, nullptr);
                if (client < 0) {
                    continue;
                }
                // No lingering: close() sends a reset instead of an orderly end.
                const linger abort{1, 0};
                ::setsockopt(client, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
                ::close(client);
            }
        });
    }
    // The stop is requested before shutdown, so a failing accept ends the loop instead of
    // spinning. The join comes before close, so the thread never uses a closed descriptor.
    ~ResettingServer() {
        m_thread.request_stop();
        ::shutdown(m_socket, SHUT_RDWR); // wakes the accept
        m_thread.join();
        ::close(m_socket);
    }
    ResettingServer(const ResettingServer&) = delete;
    ResettingServer& operator=(const ResettingServer&) = delete;

    std::string origin() const { return "http://127.0.0.1:" + std::to_string(m_port); }

private:
    int m_socket = -1;
    int m_port = 0;
    std::jthread m_thread;
};

// gzip of `size` zero bytes, made block by block: about a thousandth of the size.
std::string gzipBomb(std::size_t size) {
    // Window bits of 15 + 16 ask zlib for a gzip wrapper instead of a raw zlib stream.
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    const std::string zeros(1 << 20, '\0');
    std::string out;
    char buffer[1 << 16];
    // Feeds 1 MiB of zeros per pass. For 1 GiB that is 1024 passes, and only the last one, where
    // done + 1 MiB reaches size, uses Z_FINISH to close the stream.
    for (std::size_t done = 0; done < size; done += zeros.size()) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        stream.avail_in = static_cast<uInt>(zeros.size());
        const int flush = done + zeros.size() >= size ? Z_FINISH : Z_NO_FLUSH;
        // A completely filled 64 KiB buffer may mean deflate has more output waiting, so draining
        // repeats until a call leaves room in the buffer.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            out.append(buffer, sizeof buffer - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return out;
}

// Answers every request with the same bytes, untyped: the server would compress a text type by
// itself.
void answerEverything(LoopbackServer& server, std::string body) {
    server.handle(".*", [body = std::move(body)](const httplib::Request&, httplib::Response& res) {
        res.set_content(body, "application/octet-stream");
    });
}

// A fixed seed makes the 64 KiB of random bytes the same on every run, so a failure can be
// reproduced.
std::string garbage() {
    std::mt19937 random(20260723);
    std::string bytes(64 * 1024, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(random());
    }
    return bytes;
}

const std::string loginPage = "<!DOCTYPE html><html><head><title>Sign in</title></head><body>"
                              "<form method=\"post\"><input name=\"user\"></form></body></html>";

// One hostile service; a null serve stands for a server that resets every connection.
struct Hostile {
    std::string name;
    std::function<void(LoopbackServer&)> serve;
};

// Each entry gets its own loopback server in SetUp. The names double as feed ids ("feed-" plus the
// name) and as keys in the tables further down.
const std::vector<Hostile> hostiles = {
    {"garbage", [](LoopbackServer& s) { answerEverything(s, garbage()); }},
    {"login-page", [](LoopbackServer& s) { answerEverything(s, loginPage); }},
    {"empty-body", [](LoopbackServer& s) { answerEverything(s, ""); }},
    {"truncated-json",
     [](LoopbackServer& s) {
         answerEverything(s,
                          R"({"vulnerabilities": [{"cveID": "CVE-2026-1001", "dateAdded": "2026-)");
     }},
    // A long string before the bad bytes: the JSON parser quotes all of it in its error.
    {"invalid-utf8-json",
     [](LoopbackServer& s) {
         answerEverything(s, R"({"vulnerabilities": [{"cve": {"id": ")" +
                                 std::string(100'000, 'A') + "\xff\xfe\x01\x7f\"}}]}");
     }},
    {"truncated-xml",
     [](LoopbackServer& s) {
         answerEverything(s, "<?xml version=\"1.0\"?><rss><channel><item><title>Acme breach</title>"
                             "<link>https://exa");
     }},
    {"invalid-utf8-xml",
     [](LoopbackServer& s) {
         answerEverything(s, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss><channel><item>"
                             "<title>Breach \xff\xfe</title></item></channel></rss>");
     }},
    {"shift-jis-xml",
     [](LoopbackServer& s) {
         answerEverything(s, "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><rss><channel><item>"
                             "<title>\x95\x73\x90\xB3</title></item></channel></rss>");
     }},
    // Old entries, so that the scan keeps none: only the note tells of the broken one.
    {"one-bad-entry-xml",
     [](LoopbackServer& s) {
         const std::string item = "<item><title>Old</title><pubDate>Mon, 01 Jan 2024 00:00:00 "
                                  "+0000</pubDate><guid>";
         // Only the second guid carries a stray byte, so exactly one of the three entries is
         // unreadable.
         answerEverything(s, "<rss><channel>" + item + "1</guid></item>" + item +
                                 "2\xC0</guid></item>" + item + "3</guid></item></channel></rss>");
     }},
    {"oversized-with-length", [](LoopbackServer& s) { s.stream(".*", oneGiB, true); }},
    {"oversized-chunked", [](LoopbackServer& s) { s.stream(".*", oneGiB, false); }},
    {"gzip-bomb",
     [](LoopbackServer& s) {
         // The bomb is compressed once, when the handler is registered, and the same bytes are
         // then sent on every request.
         s.handle(".*", [bomb = gzipBomb(oneGiB)](const httplib::Request&, httplib::Response& res) {
             res.set_header("Content-Encoding", "gzip");
             res.set_content(bomb, "application/octet-stream");
         });
     }},
    {"endless-redirects",
     [](LoopbackServer& s) {
         // Redirects each request to its own target on the same server, so the client can only
         // stop by counting redirects.
         s.handle(".*", [origin = s.origin()](const httplib::Request& req, httplib::Response& res) {
             res.set_redirect(origin + req.target, 302);
         });
     }},
    {"one-byte-per-second", [](LoopbackServer& s) { s.trickle(".*", std::string(3600, ' '), 1s); }},
    {"closed-mid-body", [](LoopbackServer& s) { s.closeMidBody(".*"); }},
    {"connection-reset", nullptr},
};

// One item carrying a CVE id, so that the scan also asks EPSS.
class CVESource final : public FeedSource {
public:
    // Id and name are both "known". That is the id the scan test expects to succeed.
    const std::string& id() const override { return m_id; }
    const std::string& name() const override { return m_id; }
    SourceTier tier() const override { return SourceTier::official; }
    std::vector<RawItem> fetch(const FetchContext& context) const override {
        // Dated at the executor's clock, so the item counts as new. Its cve meta is what makes the
        // scan query EPSS.
        return {RawItem{"known:CVE-2026-1001", m_id, m_id, SourceTier::official,
                        "Acme Gateway CVE-2026-1001 exploited in the wild", "",
                        "https://example.com", context.clock.now(),
                        Meta{{"cve", "CVE-2026-1001"}, {"kev", "1"}}}};
    }

private:
    std::string m_id = "known";
};

// The peak resident size since the last reset, in bytes.
std::size_t peakResidentBytes() {
    // VmHWM is reported in kB, so it is multiplied by 1024. For example, "VmHWM: 204800 kB" gives
    // 209,715,200 bytes.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) {
            return std::stoull(line.substr(6)) * 1024;
        }
    }
    throw std::runtime_error("no VmHWM in /proc/self/status");
}

void resetPeakResident() {
    // On Linux, writing 5 to clear_refs resets the peak resident size, so the next VmHWM reading
    // covers only what follows.
    std::ofstream("/proc/self/clear_refs") << "5";
}

// One line of valid UTF-8 text without control characters, short enough for a status.
::testing::AssertionResult readable(const std::string& text) {
    // Any change that prefix makes at the text's full length counts as invalid UTF-8. The second
    // check rejects an empty text and any text that prefix would cut at 300 bytes.
    if (TextClean::prefix(text, text.size()) != text) {
        return ::testing::AssertionFailure() << "invalid UTF-8";
    }
    if (text.empty() || TextClean::prefix(text, 300) != text) {
        return ::testing::AssertionFailure() << "a text of " << text.size() << " bytes";
    }
    for (const char c : text) {
        // The cast keeps bytes of 0x80 and above, which are negative as signed char, from counting
        // as controls. DEL is tested separately.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return ::testing::AssertionFailure() << "control character " << int(c);
        }
    }
    return ::testing::AssertionSuccess();
}

// Which hostile service each typed source reads from; every hostile service also has a feed.
const std::map<std::string, std::string> typedSources = {
    {"cisa-kev", "truncated-json"}, {"nvd-critical", "invalid-utf8-json"},
    {"hibp", "gzip-bomb"},          {"ransomware-live", "oversized-with-length"},
    {"bsky", "login-page"},         {"gnews", "garbage"},
    {"mastodon", "empty-body"},
};
// Feed readers take these as feeds without entries: an empty body, a news search or Mastodon answer
// that is no feed at all, and a feed whose entries are all too old.
const std::set<std::string> emptyButHealthy = {"gnews", "mastodon", "feed-empty-body",
                                               "feed-one-bad-entry-xml"};
// What sources say of answers they cannot read at all: in words, not in the parser's or curl's
// own terms.
const std::map<std::string, std::string> inWords = {
    {"feed-truncated-xml", "Unreadable feed: feed cut off at line 1"},
    {"feed-invalid-utf8-xml", "Feed text is not valid UTF-8"},
    {"feed-shift-jis-xml", "Unsupported feed encoding Shift_JIS"},
    {"cisa-kev", "Incomplete JSON document from 127.0.0.1"},
    {"bsky", "Not a JSON document (got an HTML page) from 127.0.0.1"},
    {"feed-login-page", "Response was not a valid RSS/Atom feed"},
    {"feed-endless-redirects", "Too many redirects from 127.0.0.1"},
    {"feed-closed-mid-body", "Connection to 127.0.0.1 broke off"},
    // Steady progress never trips the transfer's own limits: only the race ends it.
    {"feed-one-byte-per-second", "Timed out after 20s"},
};
// The EPSS lookup runs after the race and is bounded by its own request limit.
const std::string epssService = "one-byte-per-second";

// The hostile service a source of the scan reads from.
std::string hostileOf(const std::string& id) {
    // Typed sources are looked up by id, and feeds drop their "feed-" prefix, so "feed-gzip-bomb"
    // gives "gzip-bomb". For the CVE source "known", the substring from position 5 is empty, so it
    // maps to no service.
    const auto typed = typedSources.find(id);
    return typed != typedSources.end() ? typed->second : id.substr(std::string("feed-").size());
}

// Three services send bodies far beyond the limit: both streams and the bomb.
bool oversized(const std::string& hostile) {
    return hostile.starts_with("oversized") || hostile == "gzip-bomb";
}

class HostileSourcesTest : public ::testing::Test {
protected:
    // Each test gets a fresh folder, and the executor's clock starts at a fixed time. A hostile
    // with a null serve has no entry in servers and falls back to the resetting server.
    TempDir folder;
    std::filesystem::path bundle = folder.path() / "Korvane_KorvaneCore.bundle";
    ManualExecutor executor{utcTime(2026, 7, 23, 12)};
    std::map<std::string, std::unique_ptr<LoopbackServer>> servers;
    ResettingServer resetting;

    // The servers must be running before writeBundle, which writes their origins into the config.
    void SetUp() override {
        for (const Hostile& hostile : hostiles) {
            if (hostile.serve) {
                hostile.serve(*servers.emplace(hostile.name, std::make_unique<LoopbackServer>())
                                   .first->second);
            }
        }
        writeBundle();
    }

    std::string origin(const std::string& hostile) const {
        const auto server = servers.find(hostile);
        return server == servers.end() ? resetting.origin() : server->second->origin();
    }

    // The shipped rules and entities, and sources of every type, each served by its hostile
    // service.
    void writeBundle() {
        // Copies the shipped rules and entities, then overwrites the sources config with one that
        // points every source at a hostile service.
        std::filesystem::copy(KORVANE_SOURCE_BUNDLE, bundle,
                              std::filesystem::copy_options::recursive);
        // The Mastodon instance is given as host:port without a scheme, which is why
        // mastodonScheme is set to http here.
        const auto host = [&](const std::string& hostile) {
            return origin(hostile).substr(std::string("http://").size());
        };
        const Json endpoints = {
            {"cisa", origin(typedSources.at("cisa-kev"))},
            {"nvd", origin(typedSources.at("nvd-critical"))},
            {"epss", origin(epssService)},
            {"hibp", origin(typedSources.at("hibp"))},
            {"ransomware", origin(typedSources.at("ransomware-live"))},
            {"bluesky", origin(typedSources.at("bsky"))},
            {"googleNews", origin(typedSources.at("gnews"))},
            {"mastodonScheme", "http"},
        };
        Json sources = Json::parse(R"([
            {"id": "cisa-kev", "name": "CISA KEV", "type": "cisakev"},
            {"id": "nvd-critical", "name": "NVD Critical CVEs", "type": "nvd"},
            {"id": "hibp", "name": "Have I Been Pwned", "type": "hibp"},
            {"id": "ransomware-live", "name": "ransomware.live", "type": "ransomwarelive"},
            {"id": "bsky", "name": "Bluesky", "type": "bluesky", "handle": "alice.example"},
            {"id": "gnews", "name": "Google News", "type": "googlenews", "query": "breach"}
        ])");
        sources.push_back({{"id", "mastodon"},
                           {"name", "Mastodon"},
                           {"type", "mastodon"},
                           {"instance", host(typedSources.at("mastodon"))},
                           {"user", "alice"}});
        // Every hostile gets an RSS feed, including the resetting one, which has no loopback
        // server.
        for (const Hostile& hostile : hostiles) {
            sources.push_back({{"id", "feed-" + hostile.name},
                               {"name", "Feed " + hostile.name},
                               {"type", "rss"},
                               {"url", origin(hostile.name) + "/feed.xml"}});
        }
        const Json config = {{"publisherAllowlist", {"BleepingComputer"}},
                             {"endpoints", endpoints},
                             {"sources", sources}};
        folder.write("Korvane_KorvaneCore.bundle/Resources/config/sources.json", config.dump());
    }
};

} // namespace

TEST_F(HostileSourcesTest, oneScanOfThemAllEndsInTimeWithReadableFailuresAndAValidStore) {
    // Seven typed sources plus one feed per hostile (16), so 23 sources before the CVE source is
    // added.
    Ingestor::Sources sources = Ingestor::defaultSources(Settings(), bundle);
    ASSERT_EQ(sources.size(), typedSources.size() + hostiles.size());
    sources.push_back(std::make_unique<CVESource>());
    Ingestor::FetchOptions options;
    options.timeLimitSeconds = race;
    // The EPSS lookup uses the endpoints from the bundle just written, so it reads from the
    // trickling server.
    options.epss = Ingestor::epssLookup(Ingestor::loadConfig(bundle).value().endpoints);
    std::filesystem::create_directories(folder.path() / "data");
    // The fetch callback forwards the store's stop token and the executor's clock, so the store
    // can cancel the scan and the scan sees the test's time.
    EventStore store(Composition::pipeline(bundle), folder.path() / "data", executor,
                     executor.clock(), [&](const Settings&, std::stop_token stop) {
                         return Ingestor::fetchAll(sources, {stop, executor.clock()}, options);
                     });

    // Reset just before the refresh, so the peak measures the scan and not the setup, which
    // includes compressing the bomb.
    resetPeakResident();
    const auto started = std::chrono::steady_clock::now();
    store.refresh();
    // The refresh finishes by posting to the executor. The assertion waits up to two minutes for
    // that post before any result is read.
    ASSERT_TRUE(executor.waitForPost(120s));
    const Seconds elapsed = std::chrono::steady_clock::now() - started;

    // The sources are bounded by their race, the EPSS lookup after them by its request limit.
    EXPECT_LT(elapsed.count(), race + EPSSClient::requestTimeLimitSeconds + 5);
    // An oversized answer without a length is read up to the response limit, and the last doubling
    // of its buffer briefly holds a half more; one whole body or bomb would need a gigabyte. The
    // rest allows for the program itself and the sanitizers' quarantine of freed memory.
    const auto bigAnswers = std::count_if(sources.begin(), sources.end(), [](const auto& source) {
        const std::string hostile = hostileOf(source->id());
        return oversized(hostile) && hostile != "oversized-with-length";
    });
    EXPECT_LT(peakResidentBytes(),
              std::size_t(bigAnswers) * 2 * HTTP::maxResponseBytes + (768u << 20));

    // One status per source, including the CVE source.
    ASSERT_EQ(store.statuses().size(), sources.size());
    for (const SourceStatus& status : store.statuses()) {
        if (status.id == "known") {
            EXPECT_TRUE(status.ok);
        } else if (emptyButHealthy.contains(status.id)) {
            EXPECT_TRUE(status.ok) << status.id;
            EXPECT_EQ(status.itemCount, 0) << status.id;
            if (status.id == "feed-one-bad-entry-xml") {
                EXPECT_EQ(status.note, "1 entry with unreadable text skipped");
            }
        } else {
            EXPECT_FALSE(status.ok) << status.id;
            EXPECT_TRUE(readable(status.lastError.value_or(""))) << status.id;
            const std::string hostile = hostileOf(status.id);
            // Every oversized answer, whether with a length, chunked or compressed, must fail with
            // the same wording.
            if (oversized(hostile)) {
                EXPECT_EQ(status.lastError, "Response too large from 127.0.0.1") << status.id;
            } else if (const auto words = inWords.find(status.id); words != inWords.end()) {
                EXPECT_EQ(status.lastError, words->second) << status.id;
            }
        }
    }
    // Only the CVE source's item, without a score from the hostile EPSS service.
    ASSERT_EQ(store.allRaw().size(), 1u);
    EXPECT_FALSE(store.allRaw()[0].metaValue("epss"));

    // Loads the file the store saved and requires it to equal the store's events and raw items in
    // memory.
    const auto saved = EventsFile::load(store.eventsFile());
    ASSERT_FALSE(saved.problem);
    EXPECT_EQ(saved.contents.events, store.events());
    EXPECT_EQ(saved.contents.raw, store.allRaw());
    EXPECT_FALSE(store.events().empty());
}

namespace {

bool hasControl(std::string_view text) {
    return test::controlAt(text).has_value();
}

// The number of entries in a folder of /proc/self.
std::size_t entries(const char* folder) {
    const auto range = std::filesystem::directory_iterator(folder);
    return std::size_t(std::distance(begin(range), end(range)));
}

// Reads the Threads line of /proc/self/status, the kernel's count of threads in this process.
std::size_t threads() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("Threads:")) {
            return std::stoull(line.substr(8));
        }
    }
    throw std::runtime_error("no Threads in /proc/self/status");
}

std::unique_ptr<FeedSource> feed(const std::string& id, const std::string& url) {
    return std::make_unique<RSSSource>(id, "Feed " + id, url, SourceTier::press,
                                       std::vector<std::string>{}, false);
}

// Hostile documents of every source type, served on loopback.
class HostileDocumentsTest : public test::SourceTest {
protected:
    // Starts from the fixture's endpoints and points Google News and the Mastodon scheme at the
    // loopback server.
    Endpoints services() const {
        Endpoints e = endpoints();
        e.googleNews = server.origin();
        e.mastodonScheme = "http";
        return e;
    }

    // Builds one source of each of the eight types from config entries, all through makeSource.
    // Each one asks the same loopback server.
    Ingestor::Sources sourcesOfEveryType() const {
        const std::string instance = server.origin().substr(std::string("http://").size());
        Ingestor::Sources sources;
        for (const std::string& entry : std::vector<std::string>{
                 R"({"id": "kev", "name": "KEV", "type": "cisakev"})",
                 R"({"id": "nvd", "name": "NVD", "type": "nvd"})",
                 R"({"id": "hibp", "name": "HIBP", "type": "hibp"})",
                 R"({"id": "rl", "name": "RL", "type": "ransomwarelive"})",
                 R"({"id": "bsky", "name": "Bsky", "type": "bluesky", "handle": "alice.example"})",
                 R"({"id": "gn", "name": "GN", "type": "googlenews", "query": "breach"})",
                 R"({"id": "masto", "name": "Masto", "type": "mastodon", "user": "alice",
                     "instance": ")" +
                     instance + R"("})",
                 R"({"id": "rss", "name": "RSS", "type": "rss", "url": ")" +
                     server.url("/feed.xml") + R"("})"}) {
            // The allowlist holds BleepingComputer, which the Google News item below names as its
            // source.
            sources.push_back(Ingestor::makeSource(Ingestor::Entry::fromJson(Json::parse(entry)),
                                                   {"BleepingComputer"}, services()));
        }
        return sources;
    }
};

} // namespace

TEST_F(HostileDocumentsTest, manyFeedsAtOnceCostABoundedPoolOfThreadsAndConnections) {
    // Four hosts, so both caps on connections are at work.
    std::vector<std::unique_ptr<LoopbackServer>> servers;
    Ingestor::Sources sources;
    // 4 hosts × 75 feeds gives 300 sources, all started in one scan.
    for (int host = 0; host < 4; ++host) {
        auto& server = *servers.emplace_back(std::make_unique<LoopbackServer>());
        server.handle(R"(/feed/\d+\.xml)", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(test::rssFeed({{.title = "Breach", .guid = req.path}}),
                            "application/rss+xml");
        });
        for (int i = 0; i < 75; ++i) {
            sources.push_back(feed(std::to_string(host) + "-" + std::to_string(i),
                                   server.url("/feed/" + std::to_string(i) + ".xml")));
        }
    }
    // Once each server has answered, its threads and the transfer pool's exist.
    for (const auto& server : servers) {
        HTTP::get(server->url("/feed/0.xml"), "*/*", 5);
    }
    const std::size_t threadsBefore = threads();
    const std::size_t descriptorsBefore = entries("/proc/self/fd");
    std::size_t mostThreads = 0;
    std::size_t mostDescriptors = 0;
    Ingestor::FetchOptions options;
    // The callback samples threads and open descriptors at each progress report, keeping the
    // highest count seen during the scan.
    options.progress = [&](const Ingestor::Progress&) {
        mostThreads = std::max(mostThreads, threads());
        mostDescriptors = std::max(mostDescriptors, entries("/proc/self/fd"));
    };
    // An empty stop token means nothing cancels this scan early.
    const ScanResult result = Ingestor::fetchAll(sources, {{}, clock}, options);

    for (const SourceStatus& status : result.statuses) {
        EXPECT_TRUE(status.ok) << status.id << ": " << status.lastError.value_or("");
    }
    // The scan may add at most FetchRace::maxRunning threads to the baseline.
    EXPECT_LE(mostThreads, threadsBefore + FetchRace::maxRunning);
    // Each connection costs a descriptor here and one in the server; a few more for lingering
    // server-side closes.
    EXPECT_LE(mostDescriptors, descriptorsBefore + 2 * TransferPool::maxConnections + 16);
}

TEST_F(HostileDocumentsTest, aFeedOfThousandsOfItemsBringsItsNewestAndSaysSo) {
    std::vector<test::FeedItem> items;
    // 2,000 items share one date. The expected note shows the count with a thousands separator.
    for (int i = 0; i < 2'000; ++i) {
        items.push_back({.title = "Breach " + std::to_string(i),
                         .guid = std::to_string(i),
                         .pubDate = "Wed, 22 Jul 2026 10:00:00 GMT"});
    }
    answer("/feed.xml", test::rssFeed(items));
    Ingestor::Sources sources;
    sources.push_back(feed("big", server.url("/feed.xml")));
    const ScanResult result = Ingestor::fetchAll(sources, {{}, clock});
    ASSERT_EQ(result.statuses.size(), 1u);
    EXPECT_TRUE(result.statuses[0].ok);
    // The feed counts as healthy and keeps 500 items, not failing on its size.
    EXPECT_EQ(result.statuses[0].itemCount, 500);
    EXPECT_EQ(result.statuses[0].note, "kept the newest 500 of 2,000 items");
    EXPECT_EQ(result.items.size(), 500u);
}

TEST_F(HostileDocumentsTest, controlCharactersFromEverySourceTypeNeverReachItemsOrIncidents) {
    // The JSON answers carry ESC sequences, BEL, CR LF, C1 codes such as U+009B and U+0085, and
    // the right-to-left override U+202E, placed in names, titles, descriptions, ids and urls.
    answer("/sites/default/files/feeds/known_exploited_vulnerabilities.json",
           R"({"vulnerabilities": [{"cveID": "CVE-2026-1001", "dateAdded": "2026-07-20",
               "vendorProject": "Acme\u001b[2J", "product": "Gate\u202eway",
               "shortDescription": "Remote\r\ncode \u0007execution \u009b31m"}]})");
    answer("/rest/json/cves/2.0",
           R"({"vulnerabilities": [{"cve": {"id": "CVE-2026-2002\u001b",
               "published": "2026-07-22T10:00:00.000",
               "descriptions": [{"lang": "en", "value": "Overflow in \u001b]0;owned\u0007 Acme\u202e router"}],
               "metrics": {"cvssMetricV31": [{"cvssData": {"baseScore": 9.8}}]}}}]})");
    answer(
        "/api/v3/breaches",
        R"([{"Name": "Acme\u001b", "Title": "Acme\u202e Corp", "AddedDate": "2026-07-22T08:00:00Z",
                "PwnCount": 1000, "Description": "Leak \u0007of &#27;[2J data\r\nforged"}])");
    answer("/v2/recentvictims",
           R"([{"victim": "Acme\u001b[31m Hospital", "group": "lock\u202ebit",
                "discovered": "2026-07-22 10:00:00", "url": "https://leak.example/\u001b\u0085",
                "description": "Claimed\r\nforged"}])");
    answer("/xrpc/app.bsky.feed.getAuthorFeed",
           R"({"feed": [{"post": {"uri": "at://did:plc:abc/app.bsky.feed.post/3k\u001b",
               "author": {"handle": "alice\u202e.example"},
               "record": {"text": "Ransomware attack\u001b[2J on \u202eAcme\r\nforged",
                          "createdAt": "2026-07-22T10:00:00Z"}}}]})");
    // Feeds carry controls as character references, which the text cleaning decodes, or as
    // characters XML allows.
    const std::string date = "Wed, 22 Jul 2026 10:00:00 GMT";
    answer("/rss/search", test::rssFeed({{.title = "Acme &#27;[2J breach &#x202E;evil - Bleeping",
                                          .link = "https://news.example/a\u009b",
                                          .guid = "g&#27;1",
                                          .pubDate = date,
                                          .source = "BleepingComputer"}}));
    answer("/@alice.rss", test::rssFeed({{.title = "Ransomware &#27;]0;x&#7; hits Acme",
                                          .link = "https://masto.example/1\u202e",
                                          .pubDate = date}}));
    answer("/feed.xml", test::rssFeed({{.title = "Acme &#27;[2J data breach &#x2066;evil",
                                        .link = "https://example.com/a\u0085b",
                                        .guid = "g1\u202e",
                                        .pubDate = date,
                                        .description = "Stolen&#7; data&#x9b;31m"}}));

    // Every source must succeed with exactly one item, so that each type's cleaning is exercised
    // once.
    const ScanResult result = Ingestor::fetchAll(sourcesOfEveryType(), {{}, clock});
    for (const SourceStatus& status : result.statuses) {
        EXPECT_TRUE(status.ok && status.itemCount == 1)
            << status.id << ": " << status.lastError.value_or("no error");
    }
    ASSERT_EQ(result.items.size(), 8u);
    for (const RawItem& item : result.items) {
        // Checks the id, source name, title, summary and url of each item, and below them every
        // meta value.
        for (const std::string* text :
             {&item.id, &item.sourceName, &item.title, &item.summary, &item.url}) {
            EXPECT_FALSE(hasControl(*text)) << item.sourceID << ": " << *text;
        }
        for (const auto& [key, value] : item.meta) {
            EXPECT_FALSE(hasControl(value)) << item.sourceID << " " << key << ": " << value;
        }
    }

    // Runs the items through a pipeline built from the shipped rules and entities. This covers
    // text the pipeline derives, such as headlines, the why-line and score labels, not only what
    // the sources hand over.
    const std::filesystem::path bundle = KORVANE_SOURCE_BUNDLE;
    const Pipeline pipeline(std::make_shared<const ScoringEngine>(Rules::loadBundled(bundle),
                                                                  EntityDB::loadBundled(bundle)));
    const auto events = pipeline.process(result.items, {}, Settings(), clock.now(), false).events;
    ASSERT_FALSE(events.empty());
    for (const CyberEvent& event : events) {
        for (const std::string* text :
             {&event.id, &event.headline, &event.summary, &event.url, &event.breakdown.whyLine}) {
            EXPECT_FALSE(hasControl(*text)) << *text;
        }
        for (const ScoreLine& line : event.breakdown.lines) {
            EXPECT_FALSE(hasControl(line.label)) << line.label;
        }
    }
}
