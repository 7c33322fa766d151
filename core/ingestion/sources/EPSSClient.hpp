#pragma once

#include "ingestion/Endpoints.hpp"
#include "ingestion/FeedSource.hpp"

#include <map>
#include <string>
#include <vector>

namespace korvane {

// FIRST EPSS exploit probabilities for CVE identifiers.
class EPSSClient {
public:
    explicit EPSSClient(const Endpoints& endpoints);

    // Upper-case identifier to probability (0 to 1). Identifiers are upper-cased and looked up
    // in batches of at most 80, one request after another; only values shaped like CVE ids are
    // sent. A failing batch adds nothing; never throws apart from running out of memory, and
    // stops asking once context.stop is set.
    std::map<std::string, double> scores(const std::vector<std::string>& cves,
                                         const FetchContext& context) const;

private:
    std::string m_api;
};

} // namespace korvane
