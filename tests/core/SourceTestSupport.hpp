#pragma once

#include "fetch/Endpoints.hpp"
#include "fetch/FeedSource.hpp"
#include "runtime/Clock.hpp"

#include "LoopbackServer.hpp"
#include "TestSupport.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace korvane::test {

// A loopback server standing in for every remote service, and a clock the test sets.
class SourceTest : public ::testing::Test {
protected:
    LoopbackServer server;
    ManualClock clock{utcTime(2026, 7, 23)};

    Endpoints endpoints() const {
        Endpoints e;
        for (std::string* origin : {&e.cisa, &e.nvd, &e.nvdSite, &e.epss, &e.hibp, &e.hibpSite,
                                    &e.ransomware, &e.ransomwareSite, &e.bluesky, &e.blueskySite}) {
            *origin = server.origin();
        }
        return e;
    }

    // Makes path answer with body and status from now on (a path keeps its first handler in the
    // server, so the handler reads the latest answer). Sent as octet-stream: the server would
    // brotli-compress JSON at its slowest setting, seconds for a real catalogue.
    void answer(const std::string& path, std::string body, int status = 200) {
        const std::lock_guard lock(m_mutex);
        const bool known = m_answers.contains(path);
        m_answers[path] = {std::move(body), status};
        if (!known) {
            server.handle(path, [this, path](const httplib::Request& req, httplib::Response& res) {
                const std::lock_guard lock(m_mutex);
                m_requests.push_back(req.target);
                const auto& [body, status] = m_answers.at(path);
                res.status = status;
                res.set_content(body, "application/octet-stream");
            });
        }
    }

    // The targets (path and query) of the requests answered so far, in order.
    std::vector<std::string> requests() {
        const std::lock_guard lock(m_mutex);
        return m_requests;
    }

    std::vector<RawItem> fetch(const FeedSource& source) const {
        return source.fetch(FetchContext{{}, clock});
    }

    // The text of what fetch throws, or "no exception".
    std::string failure(const FeedSource& source) const {
        try {
            fetch(source);
        } catch (const std::exception& error) {
            return error.what();
        }
        return "no exception";
    }

    // A hand-made document of tests/fixtures/sources.
    static std::string document(const std::string& name) {
        return readFile(fixture("sources/" + name));
    }

private:
    std::mutex m_mutex;
    std::map<std::string, std::pair<std::string, int>> m_answers;
    std::vector<std::string> m_requests;
};

// What a source sets as typed facts is what its items get back from their stored form, so an
// item scores alike before and after the events file.
inline void expectFactsAsReadBack(const std::vector<RawItem>& items) {
    for (const RawItem& item : items) {
        RawItem readBack = item;
        readBack.facts = {};
        readBack.deriveFacts();
        EXPECT_TRUE(item.facts == readBack.facts) << item.id;
    }
}

inline std::vector<std::string> idsOf(const std::vector<RawItem>& items) {
    std::vector<std::string> ids;
    for (const RawItem& item : items) {
        ids.push_back(item.id);
    }
    return ids;
}

} // namespace korvane::test
