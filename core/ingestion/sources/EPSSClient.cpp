/*
 * Fetches EPSS exploit probabilities for a list of CVE identifiers. scores upper-cases and
 * de-duplicates the input and keeps what TextMatch::isCVEID accepts. It sends the rest in batches,
 * one comma-separated cve query per request, and merges what parse reads from each answer into one
 * map; a failing batch is skipped.
 */
#include "ingestion/sources/EPSSClient.hpp"

#include "fetch/HTTP.hpp"
#include "fetch/URL.hpp"
#include "ingestion/sources/RemoteJson.hpp"
#include "text/Decimal.hpp"
#include "text/TextMatch.hpp"

#include <algorithm>
#include <new>
#include <set>

namespace korvane {

namespace {

constexpr std::size_t batchSize = 80;

// Only ASCII letters change, so "cve-x" and "CVE-x" become one key.
std::string upperCased(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = char(c - 'a' + 'A');
        }
    }
    return text;
}

} // namespace

std::map<std::string, double> EPSSClient::parse(std::string_view body) {
    std::map<std::string, double> scores;
    const Json document = RemoteJson::parse(body);
    const Json* rows = RemoteJson::arrayOfObjects(document, "data");
    if (rows == nullptr) {
        return scores;
    }
    for (const Json& row : *rows) {
        const std::string* cve = RemoteJson::string(row, "cve");
        const std::string* epss = RemoteJson::string(row, "epss");
        const auto probability = epss != nullptr ? Decimal::parse(*epss) : std::nullopt;
        // Both bounds are inclusive; a probability given as a JSON number rather than as text is
        // dropped, since only strings are read.
        if (cve != nullptr && probability && *probability >= 0 && *probability <= 1) {
            scores[upperCased(*cve)] = *probability;
        }
    }
    return scores;
}

EPSSClient::EPSSClient(const Endpoints& endpoints)
    : m_api(endpoints.epss + "/data/v1/epss") {}

std::map<std::string, double> EPSSClient::scores(const std::vector<std::string>& cves,
                                                 const FetchContext& context) const {
    std::vector<std::string> ids;
    // De-duplication happens after upper-casing and keeps first-seen order.
    std::set<std::string, std::less<>> seen;
    for (const std::string& cve : cves) {
        std::string id = upperCased(cve);
        if (TextMatch::isCVEID(id) && seen.insert(id).second) {
            ids.push_back(std::move(id));
        }
    }
    std::map<std::string, double> scores;
    // With 170 identifiers this sends three requests, of 80, 80 and 10; the stop flag is checked
    // only between requests.
    for (std::size_t first = 0; first < ids.size(); first += batchSize) {
        if (context.stop.stop_requested()) {
            break;
        }
        std::string url = m_api + "?cve=";
        const std::size_t end = std::min(ids.size(), first + batchSize);
        for (std::size_t i = first; i < end; ++i) {
            url += (i == first ? "" : ",") + URL::encodeQueryComponent(ids[i]);
        }
        try {
            const std::string body = HTTP::get(url, "application/json", requestTimeLimitSeconds,
                                               context.stop, requestTimeLimitSeconds);
            for (auto& [id, probability] : parse(body)) {
                scores.insert_or_assign(id, probability);
            }
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
            // The batch's identifiers go without a score; the scan carries on.
        }
    }
    return scores;
}

} // namespace korvane
