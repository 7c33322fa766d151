/*
 * Fetches CISA judgements for CVE ids, one HTTP request per id. judgement upper-cases and checks a
 * single id, fetches its record, and maps failures: a 404 gives an empty judgement and every other
 * failure gives none. judgements spreads a list over at most simultaneousRequests threads, which
 * take indexes from a shared atomic counter and store results under a mutex. One deadline, or a
 * stop on the context, ends the whole batch.
 */
#include "ingestion/sources/SSVCClient.hpp"

#include "fetch/FetchErrors.hpp"
#include "fetch/HTTP.hpp"
#include "fetch/URL.hpp"
#include "text/TextMatch.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace korvane {

namespace {

std::string upperCased(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = char(c - 'a' + 'A');
        }
    }
    return text;
}

// HTTP::get names the status first: "HTTP 404 from <host>".
bool isNotFound(const HTTPError& error) {
    // Only the message prefix is checked, so any other status or wording counts as an ordinary
    // failure.
    return std::string_view(error.what()).starts_with("HTTP 404 ");
}

} // namespace

SSVCClient::SSVCClient(const Endpoints& endpoints, double timeLimitSeconds)
    : m_base(endpoints.ssvc)
    , m_timeLimit(timeLimitSeconds) {}

std::string SSVCClient::recordURL(std::string_view cve) const {
    return m_base + "/" + URL::encodePathSegment(cve);
}

std::optional<CVERecord::CISAJudgement> SSVCClient::judgement(const std::string& cve,
                                                              std::stop_token stop) const {
    // Upper-casing first lets "cve-2024-1234" pass isCVEID. judgements still keys its result map
    // by the id as given.
    const std::string id = upperCased(cve);
    if (!TextMatch::isCVEID(id)) {
        return std::nullopt;
    }
    const std::string url = recordURL(id);
    try {
        const std::string body =
            HTTP::get(url, "application/json", m_timeLimit, std::move(stop), m_timeLimit);
        return CVERecord::read(body, id);
    } catch (const HTTPError& error) {
        return isNotFound(error) ? std::optional(CVERecord::CISAJudgement{}) : std::nullopt;
    } catch (const std::exception&) {
        // An extra, even when a huge record runs out of memory: the item goes without it.
        return std::nullopt;
    }
}

std::map<std::string, CVERecord::CISAJudgement>
SSVCClient::judgements(const std::vector<std::string>& cves, const FetchContext& context) const {
    // One deadline for the batch: its requests end with it, whoever stops them.
    std::stop_source batch;
    // The callback forwards a context stop into the batch, and fires at once if the context is
    // already stopped. It unregisters when the function returns.
    const std::stop_callback forward(context.stop, [&batch] { batch.request_stop(); });
    std::map<std::string, CVERecord::CISAJudgement> found;
    std::mutex mutex;
    std::condition_variable ended;
    // With no ids, no threads start, running is already 0, and the wait below returns at once.
    const std::size_t workerCount = std::min(simultaneousRequests, cves.size());
    std::size_t running = workerCount;
    std::atomic<std::size_t> next = 0;
    const auto work = [&] {
        // next++ hands each index to exactly one worker. The stop flag is checked only between
        // requests; a request already running ends through its own token.
        for (std::size_t i = next++; i < cves.size() && !batch.stop_requested(); i = next++) {
            if (auto answer = judgement(cves[i], batch.get_token())) {
                const std::lock_guard lock(mutex);
                found.insert_or_assign(cves[i], std::move(*answer));
            }
        }
        // The count is lowered under the mutex so the waiting thread's predicate cannot miss the
        // change.
        const std::lock_guard lock(mutex);
        --running;
        ended.notify_all();
    };
    std::vector<std::jthread> workers;
    for (std::size_t w = 0; w < workerCount; ++w) {
        workers.emplace_back(work);
    }
    std::unique_lock lock(mutex);
    // A single m_timeLimit bounds the whole batch whatever its size, for example 12 s by default
    // for 50 ids.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(m_timeLimit));
    if (!ended.wait_until(lock, deadline, [&running] { return running == 0; })) {
        // On timeout every request still running is told to stop, and indexes not yet taken are
        // skipped.
        batch.request_stop();
    }
    lock.unlock();
    // The lock must be released before joining, because workers take the mutex to store results
    // and count down. After the join nothing else writes to found.
    workers.clear(); // joins
    return found;
}

} // namespace korvane
