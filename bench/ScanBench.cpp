// One scan of 10,000 feeds served on loopback: it must end within the race with a bounded number
// of threads and descriptors. The feeds are served by a child process, so the figures are the
// scan's alone.
#include "ingestion/Ingestor.hpp"
#include "ingestion/sources/RSSSource.hpp"
#include "runtime/Clock.hpp"

#include "LoopbackServer.hpp"
#include "TestFeeds.hpp"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace korvane;

namespace {

// Feeds are spread round-robin over the hosts: feed i goes to origins()[i % 8], so each host
// serves 1,250 of them.
constexpr int feedCount = 10'000;
// More hosts than the per-host cap needs to fill the overall one.
constexpr int hostCount = 8;

// A value of /proc/self/status ("Threads", "VmHWM"), as a number.
double procStatus(const std::string& key) {
    // Uses the first line that starts with the key and a colon. stod skips the leading spaces and
    // stops at a unit, so "VmHWM:   12345 kB" gives 12345. A missing key gives 0.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(key + ":")) {
            return std::stod(line.substr(key.size() + 1));
        }
    }
    return 0;
}

double openDescriptors() {
    // Counts the entries under /proc/self/fd, which includes the descriptor that this directory
    // listing itself holds open.
    const auto range = std::filesystem::directory_iterator("/proc/self/fd");
    return double(std::distance(begin(range), end(range)));
}

// The feed servers, in a child process that ends when the parent closes its end of the pipe.
class FeedServers {
public:
    FeedServers() {
        // ports carries each server's port from the child to the parent. The parent holds lifetime
        // open so that the child can block reading from it.
        int ports[2];
        int lifetime[2];
        if (::pipe(ports) != 0 || ::pipe(lifetime) != 0) {
            throw std::runtime_error("pipe failed");
        }
        m_child = ::fork();
        // serve never returns, so the code after this block runs only in the parent.
        if (m_child == 0) {
            ::close(ports[0]);
            ::close(lifetime[1]);
            serve(ports[1], lifetime[0]);
        }
        ::close(ports[1]);
        ::close(lifetime[0]);
        // The parent keeps only the write end of lifetime; closing it in the destructor gives the
        // child end-of-file.
        m_lifetime = lifetime[1];
        for (int host = 0; host < hostCount; ++host) {
            int port = 0;
            // Reads exactly hostCount ports, in the order the child started its servers. A short
            // read, such as when the child exits early, throws.
            if (::read(ports[0], &port, sizeof port) != sizeof port) {
                throw std::runtime_error("the feed servers did not start");
            }
            m_origins.push_back("http://127.0.0.1:" + std::to_string(port));
        }
        ::close(ports[0]);
    }
    // Closing the pipe ends the child's read loop, and waitpid then waits for the child to exit.
    ~FeedServers() {
        ::close(m_lifetime);
        ::waitpid(m_child, nullptr, 0);
    }
    FeedServers(const FeedServers&) = delete;
    FeedServers& operator=(const FeedServers&) = delete;

    const std::vector<std::string>& origins() const { return m_origins; }

private:
    // Runs in the child. It fixes one publication date and starts hostCount servers that answer
    // any /feed/N.xml with a two-item RSS feed. It reports each server's port, then blocks until
    // the parent's end of the pipe closes.
    [[noreturn]] static void serve(int portsOut, int lifetimeIn) {
        // One date, an hour before the child starts, formatted as an HTTP-style GMT date and
        // shared by every item on every feed.
        const std::time_t published = std::time(nullptr) - 3600;
        std::tm parts{};
        gmtime_r(&published, &parts);
        char date[64];
        std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S GMT", &parts);
        std::vector<std::unique_ptr<test::LoopbackServer>> servers;
        for (int host = 0; host < hostCount; ++host) {
            auto& server = *servers.emplace_back(std::make_unique<test::LoopbackServer>());
            server.handle(
                R"(/feed/\d+\.xml)",
                [date = std::string(date)](const httplib::Request& req, httplib::Response& res) {
                    // Both items are built from the request path, so each feed's items are
                    // distinct; the second item has an empty link string.
                    res.set_content(
                        test::rssFeed({{"Breach at " + req.path, "https://example.com" + req.path,
                                        req.path + "#1", date},
                                       {"Outage at " + req.path, "", req.path + "#2", date}}),
                        "application/octet-stream");
                });
            // The port is taken from the origin after its last colon, so an origin ending ":41234"
            // gives 41234.
            const int port = std::stoi(server.origin().substr(server.origin().rfind(':') + 1));
            // _exit skips the atexit handlers and static destructors that the child inherited from
            // the parent across fork.
            if (::write(portsOut, &port, sizeof port) != sizeof port) {
                ::_exit(1);
            }
        }
        char byte = 0;
        // Blocks until read returns 0, when the parent closes its end, or fails; the parent never
        // writes a byte.
        while (::read(lifetimeIn, &byte, 1) > 0) {
        }
        // Stops the servers explicitly, because _exit runs no destructors.
        servers.clear();
        ::_exit(0);
    }

    pid_t m_child = -1;
    int m_lifetime = -1;
    std::vector<std::string> m_origins;
};

// Set in main before any benchmark runs; scanTenThousandFeeds dereferences it.
FeedServers* servers = nullptr;

void scanTenThousandFeeds(benchmark::State& state) {
    Ingestor::Sources sources;
    for (int i = 0; i < feedCount; ++i) {
        const std::string& origin = servers->origins()[std::size_t(i % hostCount)];
        sources.push_back(
            std::make_unique<RSSSource>("feed-" + std::to_string(i), "Feed " + std::to_string(i),
                                        origin + "/feed/" + std::to_string(i) + ".xml",
                                        SourceTier::extra, std::vector<std::string>{}, false));
    }
    // The baselines are taken after the sources are built and before the scan, so the peaks show
    // what the scan itself adds.
    const double threadsBefore = procStatus("Threads");
    const double descriptorsBefore = openDescriptors();
    double peakThreads = threadsBefore;
    double peakDescriptors = descriptorsBefore;
    Ingestor::FetchOptions options;
    options.progress = [&](const Ingestor::Progress& progress) {
        // Sampling only at every tenth completed feed limits the cost of reading /proc during the
        // scan.
        if (progress.done % 10 == 0) {
            peakThreads = std::max(peakThreads, procStatus("Threads"));
            peakDescriptors = std::max(peakDescriptors, openDescriptors());
        }
    };
    ScanResult result;
    double seconds = 0;
    for (auto _ : state) {
        // The timer covers only fetchAll. With a single iteration, seconds and result describe
        // that one run.
        const auto start = std::chrono::steady_clock::now();
        result = Ingestor::fetchAll(sources, {{}, systemClock()}, options);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const auto ok = std::count_if(result.statuses.begin(), result.statuses.end(),
                                  [](const SourceStatus& status) { return status.ok; });
    state.counters["feeds"] = double(sources.size());
    state.counters["ok"] = double(ok);
    state.counters["items"] = double(result.items.size());
    state.counters["wallSeconds"] = seconds;
    state.counters["threadsBefore"] = threadsBefore;
    state.counters["peakThreads"] = peakThreads;
    state.counters["descriptorsBefore"] = descriptorsBefore;
    state.counters["peakDescriptors"] = peakDescriptors;
    // VmHWM is the process's peak resident set size in kB, so dividing by 1024 gives MB.
    state.counters["peakResidentMB"] = procStatus("VmHWM") / 1024;
    // Any failed feed marks the run as an error, reporting the id and last error of the first
    // failing source.
    if (ok != feedCount) {
        for (const SourceStatus& status : result.statuses) {
            if (!status.ok) {
                state.SkipWithError((status.id + ": " + status.lastError.value_or("")).c_str());
                break;
            }
        }
    }
}

// A single iteration reuses one set of servers. UseRealTime reports wall time rather than this
// thread's CPU time.
BENCHMARK(scanTenThousandFeeds)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // Before any thread exists, so the child starts clean.
    FeedServers feeds;
    // The global pointer lets the registered benchmark reach the servers. They live until main
    // returns, and their destructor then stops the child.
    servers = &feeds;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
