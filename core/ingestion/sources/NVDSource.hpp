#pragma once

#include "fetch/Endpoints.hpp"
#include "fetch/FeedSource.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The NVD CVE API 2.0: CVEs published in the last 24 hours with critical CVSS v3 severity.
class NVDSource final : public FeedSource {
public:
    explicit NVDSource(const Endpoints& endpoints);

    const std::string& id() const override { return fixedID; }
    const std::string& name() const override { return fixedName; }
    SourceTier tier() const override { return SourceTier::official; }
    // Throws the download's error (HTTP 403 and 429 as the rate-limit message), the JSON
    // parser's error on invalid JSON, or HTTPError "Unexpected NVD response".
    std::vector<RawItem> fetch(const FetchContext& context) const override;
    // The items of one response page; CVEs without a readable date are published at now. Throws
    // the JSON parser's error or HTTPError "Unexpected NVD response".
    std::vector<RawItem> parse(std::string_view body, TimePoint now) const;

    inline static const std::string fixedID = "nvd-critical";
    inline static const std::string fixedName = "NVD Critical CVEs";

private:
    // The request for the 24 hours up to end.
    std::string requestURL(TimePoint end) const;

    std::string m_api;
    std::string m_nvdSite;
};

} // namespace korvane
