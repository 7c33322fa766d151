// Every source type at once against services that answer with hostile documents and transfers:
// the scan still ends within its race (plus the EPSS lookup), each failure reads as one short line
// of text, memory stays bounded, and the store commits and saves a file it can load again.
#include "ingestion/HTTP.hpp"
#include "ingestion/Ingestor.hpp"
#include "ingestion/TextClean.hpp"
#include "ingestion/sources/EPSSClient.hpp"
#include "model/SettingsIO.hpp"
#include "scoring/EntityDB.hpp"
#include "scoring/Rules.hpp"
#include "scoring/ScoringEngine.hpp"
#include "store/EventStore.hpp"
#include "store/EventsFile.hpp"
#include "store/ManualExecutor.hpp"

#include "LoopbackServer.hpp"
#include "TestSupport.hpp"

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

using namespace korvane;
using namespace std::chrono_literals;
using korvane::test::LoopbackServer;
using korvane::test::ScopedEnv;
using korvane::test::TempDir;

namespace {

// The race of each source; production keeps 20 s.
constexpr double race = 2;
constexpr std::size_t oneGiB = std::size_t(1) << 30;

// Accepts connections on 127.0.0.1 and resets each one at once.
class ResettingServer {
public:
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
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    const std::string zeros(1 << 20, '\0');
    std::string out;
    char buffer[1 << 16];
    for (std::size_t done = 0; done < size; done += zeros.size()) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        stream.avail_in = static_cast<uInt>(zeros.size());
        const int flush = done + zeros.size() >= size ? Z_FINISH : Z_NO_FLUSH;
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

bool wantsJson(const httplib::Request& req) {
    return req.get_header_value("Accept").find("json") != std::string::npos;
}

// Answers JSON requests with json and feed requests with feed.
void answerEverything(LoopbackServer& server, std::string json, std::string feed) {
    server.handle(".*", [json = std::move(json), feed = std::move(feed)](
                            const httplib::Request& req, httplib::Response& res) {
        // As bytes: the server would compress a text type by itself.
        res.set_content(wantsJson(req) ? json : feed, "application/octet-stream");
    });
}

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

struct Scenario {
    std::string name;
    // Sets up the server's answer to every request; null for a server that resets connections.
    std::function<void(LoopbackServer&)> serve;
    // A transfer failure fails every source; a bad document fails only the sources that require
    // a document of their own shape (an empty or unreadable feed is an empty list for some).
    bool everySourceFails;
};

const std::vector<Scenario> scenarios = {
    {"Garbage", [](LoopbackServer& s) { answerEverything(s, garbage(), garbage()); }, false},
    {"LoginPage", [](LoopbackServer& s) { answerEverything(s, loginPage, loginPage); }, false},
    {"EmptyBody", [](LoopbackServer& s) { answerEverything(s, "", ""); }, false},
    {"TruncatedDocuments",
     [](LoopbackServer& s) {
         answerEverything(s,
                          R"({"vulnerabilities": [{"cveID": "CVE-2026-1001", "dateAdded": "2026-)",
                          "<?xml version=\"1.0\"?><rss><channel><item><title>Acme breach</title>"
                          "<link>https://exa");
     },
     false},
    {"InvalidUTF8",
     [](LoopbackServer& s) {
         // A long string before the bad bytes: the JSON parser quotes all of it in its error.
         answerEverything(s,
                          R"({"feed": [{"post": {"record": {"text": ")" +
                              std::string(100'000, 'A') + "\xff\xfe\x01\x7f breach\"}}}]}",
                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss><channel><item>"
                          "<title>Breach \xff\xfe</title></item></channel></rss>");
     },
     false},
    {"OversizedBodyWithLength", [](LoopbackServer& s) { s.stream(".*", oneGiB, true); }, true},
    {"OversizedBodyChunked", [](LoopbackServer& s) { s.stream(".*", oneGiB, false); }, true},
    {"GzipBomb",
     [](LoopbackServer& s) {
         s.handle(".*", [bomb = gzipBomb(oneGiB)](const httplib::Request&, httplib::Response& res) {
             res.set_header("Content-Encoding", "gzip");
             res.set_content(bomb, "application/octet-stream");
         });
     },
     true},
    {"EndlessRedirects",
     [](LoopbackServer& s) {
         s.handle(".*", [origin = s.origin()](const httplib::Request& req, httplib::Response& res) {
             res.set_redirect(origin + req.target, 302);
         });
     },
     true},
    {"OneBytePerSecond", [](LoopbackServer& s) { s.trickle(".*", std::string(3600, ' '), 1s); },
     true},
    {"ClosedMidBody", [](LoopbackServer& s) { s.closeMidBody(".*"); }, true},
    {"ConnectionReset", nullptr, true},
};

// One item carrying a CVE id, so that the scan also asks EPSS.
class CVESource final : public FeedSource {
public:
    const std::string& id() const override { return m_id; }
    const std::string& name() const override { return m_id; }
    SourceTier tier() const override { return SourceTier::official; }
    std::vector<RawItem> fetch(const FetchContext& context) const override {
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
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) {
            return std::stoull(line.substr(6)) * 1024;
        }
    }
    throw std::runtime_error("no VmHWM in /proc/self/status");
}

void resetPeakResident() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// One line of valid UTF-8 text without control characters, short enough for a status.
::testing::AssertionResult readable(const std::string& text) {
    if (TextClean::prefix(text, text.size()) != text) {
        return ::testing::AssertionFailure() << "invalid UTF-8";
    }
    if (text.empty() || TextClean::prefix(text, 300) != text) {
        return ::testing::AssertionFailure() << "a text of " << text.size() << " bytes";
    }
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return ::testing::AssertionFailure() << "control character " << int(c);
        }
    }
    return ::testing::AssertionSuccess();
}

class HostileSourcesTest : public ::testing::TestWithParam<Scenario> {
protected:
    TempDir folder;
    std::filesystem::path bundle = folder.path() / "Korvane_KorvaneCore.bundle";
    ScopedEnv bundleEnv{"KORVANE_BUNDLE", bundle.string()};
    ScopedEnv dataEnv{"XDG_DATA_HOME", (folder.path() / "data").string()};
    ManualExecutor executor{utcTime(2026, 7, 23, 12)};

    // The shipped rules and entities, and one source of every type, all served from origin.
    void writeBundle(const std::string& origin) {
        std::filesystem::copy(KORVANE_SOURCE_BUNDLE, bundle,
                              std::filesystem::copy_options::recursive);
        Json endpoints = Json::object();
        for (const char* name : {"cisa", "nvd", "nvdSite", "epss", "hibp", "hibpSite", "ransomware",
                                 "ransomwareSite", "googleNews", "bluesky", "blueskySite"}) {
            endpoints[name] = origin;
        }
        endpoints["mastodonScheme"] = "http";
        const Json sources = {{"publisherAllowlist", {"BleepingComputer"}},
                              {"endpoints", endpoints},
                              {"sources", Json::parse(R"([
                {"id": "cisa-kev", "name": "CISA KEV", "type": "cisakev"},
                {"id": "nvd-critical", "name": "NVD Critical CVEs", "type": "nvd"},
                {"id": "hibp", "name": "Have I Been Pwned", "type": "hibp"},
                {"id": "ransomware-live", "name": "ransomware.live", "type": "ransomwarelive"},
                {"id": "bsky", "name": "Bluesky", "type": "bluesky", "handle": "alice.example"},
                {"id": "gnews", "name": "Google News", "type": "googlenews", "query": "breach"},
                {"id": "news", "name": "News", "type": "rss", "url": "ORIGIN/feed.xml"},
                {"id": "mastodon", "name": "Mastodon", "type": "mastodon",
                 "instance": "HOST", "user": "alice"}
            ])")}};
        std::string text = sources.dump();
        text.replace(text.find("ORIGIN"), 6, origin);
        text.replace(text.find("HOST"), 4, origin.substr(std::string("http://").size()));
        folder.write("Korvane_KorvaneCore.bundle/Resources/config/sources.json", text);
    }
};

} // namespace

TEST_P(HostileSourcesTest, theScanEndsInTimeWithReadableFailuresAndAValidStore) {
    const Scenario& scenario = GetParam();
    std::optional<LoopbackServer> server;
    std::optional<ResettingServer> resetting;
    if (scenario.serve) {
        scenario.serve(server.emplace());
        writeBundle(server->origin());
    } else {
        writeBundle(resetting.emplace().origin());
    }

    Ingestor::Sources sources = Ingestor::defaultSources(Settings());
    ASSERT_EQ(sources.size(), 8u);
    sources.push_back(std::make_unique<CVESource>());
    Ingestor::FetchOptions options;
    options.timeLimitSeconds = race;
    options.epss = Ingestor::epssLookup(Ingestor::loadConfig().value().endpoints);
    EventStore store(std::make_shared<const Pipeline>(std::make_shared<const ScoringEngine>(
                         Rules::loadBundled(), EntityDB::loadBundled())),
                     SettingsIO::supportDir(), executor, executor.clock(),
                     [&](const Settings&, std::stop_token stop) {
                         return Ingestor::fetchAll(sources, {stop, executor.clock()}, options);
                     });

    resetPeakResident();
    const auto started = std::chrono::steady_clock::now();
    store.refresh();
    ASSERT_TRUE(executor.waitForPost(120s));
    const Seconds elapsed = std::chrono::steady_clock::now() - started;

    // Each source is bounded by its race; the EPSS lookup after them by its one request's limit.
    EXPECT_LT(elapsed.count(), race + EPSSClient::requestTimeLimitSeconds + 5);
    // Every transfer may hold up to the response limit, and the last doubling of its buffer
    // briefly a half more; an unbounded body or bomb would need gigabytes.
    const std::size_t transfers = sources.size() + 1;
    EXPECT_LT(peakResidentBytes(), transfers * 2 * HTTP::maxResponseBytes + (512u << 20));

    ASSERT_EQ(store.statuses().size(), sources.size());
    for (const SourceStatus& status : store.statuses()) {
        if (status.id == "known") {
            EXPECT_TRUE(status.ok);
            continue;
        }
        if (scenario.everySourceFails) {
            EXPECT_FALSE(status.ok) << status.id;
        }
        if (status.ok) {
            EXPECT_EQ(status.itemCount, 0) << status.id;
        } else {
            EXPECT_TRUE(readable(status.lastError.value_or(""))) << status.id;
        }
    }
    // Only the CVE source's item, without a score from the hostile EPSS service.
    ASSERT_EQ(store.allRaw().size(), 1u);
    EXPECT_FALSE(store.allRaw()[0].metaValue("epss"));

    const auto saved = EventsFile::load(store.eventsFile());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->events, store.events());
    EXPECT_EQ(saved->raw, store.allRaw());
    EXPECT_FALSE(store.events().empty());
}

INSTANTIATE_TEST_SUITE_P(Scenarios, HostileSourcesTest, ::testing::ValuesIn(scenarios),
                         [](const auto& info) { return info.param.name; });
