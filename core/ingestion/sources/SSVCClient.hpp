#pragma once

#include "fetch/Endpoints.hpp"
#include "fetch/FeedSource.hpp"
#include "ingestion/sources/CVERecord.hpp"

#include <cstddef>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// CISA's judgements of CVEs, one record of the CVE Program's record API per CVE.
class SSVCClient {
public:
    // timeLimitSeconds: requestTimeLimitSeconds but in tests.
    explicit SSVCClient(const Endpoints& endpoints,
                        double timeLimitSeconds = requestTimeLimitSeconds);

    // Bounds connecting, any stretch without progress and the whole request, and also a whole
    // batch: what is still asked for then goes without an answer.
    static constexpr double requestTimeLimitSeconds = 12;
    static constexpr std::size_t simultaneousRequests = 4;

    // The judgement of each CVE whose record was read, by the id as given; a CVE without a
    // record (HTTP 404) has an empty judgement. Only ids shaped like CVE ids are asked for
    // (upper-cased), at most simultaneousRequests at once, all within the time limit;
    // a failed request leaves its id out. Stops asking once context.stop is set.
    std::map<std::string, CVERecord::CISAJudgement> judgements(const std::vector<std::string>& cves,
                                                               const FetchContext& context) const;

    // One record's judgement; absent for an id not shaped like a CVE id or a failed request.
    std::optional<CVERecord::CISAJudgement> judgement(const std::string& cve,
                                                      std::stop_token stop) const;

    // "<base>/<CVE-ID>", the id percent-encoded as one path segment.
    std::string recordURL(std::string_view cve) const;

private:
    std::string m_base;
    double m_timeLimit;
};

} // namespace korvane
