/*
 * Runs EPSSClient::scores against a local HTTP handler standing in for the EPSS service.
 * Identifiers are upper-cased, deduplicated and filtered to CVE shape, then sent 80 per request.
 * Rows are kept only when their probability is text within 0 to 1. A failing request loses only
 * its own batch, and a stop ends a hanging request and prevents further ones. The handler records
 * every query string so tests can check exactly what was sent.
 */
#include "ingestion/sources/EPSSClient.hpp"

#include "SourceTestSupport.hpp"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

using namespace korvane;

namespace {

const std::string path = "/data/v1/epss";

// An empty text gives no pieces, and a trailing separator adds no empty piece.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::istringstream in(text);
    for (std::string piece; std::getline(in, piece, separator);) {
        pieces.push_back(piece);
    }
    return pieces;
}

// Answers every request with one row per asked identifier (epss = 0.5), or with `document` when
// set; fails the requests whose number (from 1) is listed in `failing`; trickles blanks while
// `hanging` is set. Records each request's query. The state is shared with the
// server's handler threads, which may outlive the test body.
struct Service {
    // The mutex guards queries, failing and document. hanging is atomic because the chunk provider
    // reads it without that lock.
    std::mutex mutex;
    std::vector<std::string> queries;
    // Request numbers count from 1, matching queries.size() after the current request is recorded.
    std::set<std::size_t> failing;
    std::optional<std::string> document;
    std::atomic<bool> hanging = false;
};

class EPSSClientTest : public test::SourceTest {
protected:
    EPSSClient client{endpoints()};
    // Handlers capture this shared_ptr, so the Service stays alive while a handler thread runs
    // after the fixture is gone.
    std::shared_ptr<Service> service = std::make_shared<Service>();

    void SetUp() override {
        server.handle(
            path, [service = service](const httplib::Request& req, httplib::Response& res) {
                {
                    const std::lock_guard lock(service->mutex);
                    // Keeps the text after '?'. With no '?', find gives npos, and npos + 1 wraps
                    // to 0, keeping the whole target.
                    service->queries.push_back(req.target.substr(req.target.find('?') + 1));
                }
                // This is checked before failing and document, so a hanging request is recorded
                // but never fails or answers.
                if (service->hanging) {
                    // A blank now and then: only a stop, not a time limit, ends the wait.
                    res.set_chunked_content_provider(
                        "text/plain", [service](std::size_t, httplib::DataSink& sink) {
                            std::this_thread::sleep_for(std::chrono::milliseconds(20));
                            // Once hanging is cleared the provider calls done, so the response
                            // ends instead of trickling blanks forever.
                            if (service->hanging) {
                                return sink.write(" ", 1);
                            }
                            sink.done();
                            return true;
                        });
                    return;
                }
                const std::lock_guard lock(service->mutex);
                // Right after the push, queries.size() is this request's number, so failing = {2}
                // makes the second request return 500.
                if (service->failing.contains(service->queries.size())) {
                    res.status = 500;
                    return;
                }
                if (service->document) {
                    res.set_content(*service->document, "text/plain");
                    return;
                }
                Json rows = Json::array();
                // A request with no cve parameter splits to nothing and gets an empty data array.
                for (const std::string& cve : split(req.get_param_value("cve"), ',')) {
                    rows.push_back({{"cve", cve}, {"epss", "0.500000000"}, {"date", "2026-07-23"}});
                }
                res.set_content(Json{{"status", "OK"}, {"data", rows}}.dump(), "text/plain");
            });
    }

    // Clearing hanging lets any response still trickling finish, so the server can shut down.
    void TearDown() override { service->hanging = false; }

    std::map<std::string, double> scores(const std::vector<std::string>& cves) {
        // The default stop token in this context is never stopped.
        return client.scores(cves, FetchContext{{}, clock});
    }

    std::vector<std::string> queries() {
        const std::lock_guard lock(service->mutex);
        return service->queries;
    }
};

std::string cve(int n) {
    return "CVE-2026-" + std::to_string(10000 + n);
}

} // namespace

// 170 ids split into 80, 80 and 10. The second request fails, so ids 80 to 159 are lost and 80 +
// 10 = 90 scores remain. substr(4) drops "cve=" before counting.
TEST_F(EPSSClientTest, asksInBatchesOfEightyAndKeepsTheBatchesThatAnswer) {
    std::vector<std::string> ids;
    for (int n = 0; n < 170; ++n) {
        ids.push_back(cve(n));
    }
    service->failing = {2};
    const auto result = scores(ids);

    ASSERT_EQ(queries().size(), 3u);
    EXPECT_EQ(split(queries()[0].substr(4), ',').size(), 80u);
    EXPECT_EQ(split(queries()[1].substr(4), ',').size(), 80u);
    EXPECT_EQ(split(queries()[2].substr(4), ',').size(), 10u);
    EXPECT_EQ(queries()[2], "cve=" + cve(160) + "," + cve(161) + "," + cve(162) + "," + cve(163) +
                                "," + cve(164) + "," + cve(165) + "," + cve(166) + "," + cve(167) +
                                "," + cve(168) + "," + cve(169));
    EXPECT_EQ(result.size(), 90u);
    EXPECT_EQ(result.at(cve(0)), 0.5);
    EXPECT_EQ(result.at(cve(79)), 0.5);
    EXPECT_FALSE(result.contains(cve(80)));
    EXPECT_FALSE(result.contains(cve(159)));
    EXPECT_EQ(result.at(cve(169)), 0.5);
}

TEST_F(EPSSClientTest, upperCasesRemovesDuplicatesAndSendsOnlyCVEShapedValues) {
    // Only the 3094 id, in either case, and the 44228 id pass. The query lists them in first-seen
    // order with the duplicate removed. Embedded separators, a 3-digit sequence, a 2-digit year,
    // spaces, path text, fragments, non-ASCII digits and empty text are never sent.
    const auto result = scores({
        "cve-2024-3094",
        "CVE-2024-3094",
        "Cve-2021-44228",
        "CVE-2024-1234&cve=CVE-1999-0001",
        "CVE-2024-1234,CVE-1999-0002",
        "CVE-2024-123",
        "CVE-24-1234",
        "CVE-2024-1234 ",
        "../../admin?CVE-2024-1234",
        "CVE-2024-1234#x",
        "CVE-٢٠٢٤-1234",
        "",
    });
    EXPECT_EQ(queries(), (std::vector<std::string>{"cve=CVE-2024-3094,CVE-2021-44228"}));
    EXPECT_EQ(result,
              (std::map<std::string, double>{{"CVE-2021-44228", 0.5}, {"CVE-2024-3094", 0.5}}));
}

// With an empty list, or nothing CVE-shaped in it, scores returns empty without making any
// request.
TEST_F(EPSSClientTest, nothingToAskMeansNoRequest) {
    EXPECT_TRUE(scores({}).empty());
    EXPECT_TRUE(scores({"not a cve"}).empty());
    EXPECT_TRUE(queries().empty());
}

TEST_F(EPSSClientTest, aStopEndsTheWaitingBatchAndAsksNoMore) {
    service->hanging = true;
    std::vector<std::string> ids;
    for (int n = 0; n < 170; ++n) {
        ids.push_back(cve(n));
    }
    std::stop_source stop;
    // Stopped once the first batch is waiting, however long a loaded machine takes to send it.
    std::jthread stopper([&] {
        // The 10-second limit bounds only the wait for the first query to arrive. The extra 20 ms
        // lets that request settle into waiting before the stop.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (queries().empty() && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        stop.request_stop();
    });
    // An empty result with one recorded query shows that the hanging batch yields nothing and the
    // other two batches are never sent.
    EXPECT_TRUE(client.scores(ids, FetchContext{stop.get_token(), clock}).empty());
    EXPECT_EQ(queries().size(), 1u);
}

TEST_F(EPSSClientTest, keepsOnlyRowsWithATextualProbabilityBetweenZeroAndOne) {
    // This document is returned whatever is asked and has no status field. Only 0001 and 0009
    // survive. A numeric epss, values outside 0 to 1, "nan", a leading space, a numeric cve and a
    // missing cve are dropped. The lower-case cve is stored upper-cased.
    service->document = R"({"data": [
        {"cve": "cve-2026-0001", "epss": "0.973100000"},
        {"cve": "CVE-2026-0002", "epss": 0.5},
        {"cve": "CVE-2026-0003", "epss": "1.5"},
        {"cve": "CVE-2026-0004", "epss": "-0.1"},
        {"cve": "CVE-2026-0005", "epss": "nan"},
        {"cve": "CVE-2026-0006", "epss": " 0.2"},
        {"cve": 7, "epss": "0.2"},
        {"epss": "0.2"},
        {"cve": "CVE-2026-0009", "epss": "1"},
        {"cve": "CVE-2026-0009", "epss": "0.000000000"}
    ]})";
    const auto result = scores({"CVE-2026-0001", "CVE-2026-0009"});
    // CVE-2026-0009 appears twice and ends with 0.0, the value of its later row.
    EXPECT_EQ(result,
              (std::map<std::string, double>{{"CVE-2026-0001", 0.9731}, {"CVE-2026-0009", 0.0}}));
}

TEST_F(EPSSClientTest, realAnswersGiveEveryRowsProbability) {
    for (const std::string name : {"epss/threat-intel_epss_259cves_2026-11-13.json",
                                   "epss/vuln-intel-mcp_epss_5cves_2026-11-16.json"}) {
        const auto file = test::corpusFile(name);
        // Corpus documents are optional. GTEST_SKIP returns from the whole test, so later names
        // are not tried either.
        if (!file) {
            GTEST_SKIP() << "corpus document " << name << " not present";
        }
        service->document = test::readFile(*file);
        const Json rows = Json::parse(*service->document).at("data");
        std::vector<std::string> ids;
        for (const Json& row : rows) {
            ids.push_back(row.at("cve").get<std::string>());
        }
        const auto result = scores(ids);
        // Every row must come back with exactly std::stod of its text, so no row is lost or
        // altered across the batches.
        ASSERT_EQ(result.size(), rows.size()) << name;
        for (const Json& row : rows) {
            EXPECT_EQ(result.at(row.at("cve").get<std::string>()),
                      std::stod(row.at("epss").get<std::string>()))
                << name;
        }
    }
}
