#pragma once

#include "fetch/Endpoints.hpp"
#include "fetch/FeedSource.hpp"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// FIRST EPSS exploit probabilities for CVE identifiers.
class EPSSClient {
public:
    explicit EPSSClient(const Endpoints& endpoints);

    // The time limit of one batch's request, for connecting and without progress, and also for
    // the whole request: no outer race bounds the lookup, and a server that sends a byte now and
    // then would otherwise hold the scan for as long as it likes.
    static constexpr double requestTimeLimitSeconds = 12;

    // Upper-case identifier to probability (0 to 1). Identifiers are upper-cased and looked up
    // in batches of at most 80, one request after another; only values shaped like CVE ids are
    // sent. A failing batch adds nothing; never throws apart from running out of memory, and
    // stops asking once context.stop is set.
    std::map<std::string, double> scores(const std::vector<std::string>& cves,
                                         const FetchContext& context) const;

    // The rows of one answer, by upper-case identifier (a later row replaces an earlier one);
    // rows without a textual probability between 0 and 1 are left out, and an answer without a
    // "data" array of objects gives none. Invalid JSON throws the parser's error.
    static std::map<std::string, double> parse(std::string_view body);

private:
    std::string m_api;
};

} // namespace korvane
