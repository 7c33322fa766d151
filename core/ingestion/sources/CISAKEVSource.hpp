#pragma once

#include "fetch/Endpoints.hpp"
#include "fetch/FeedSource.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The CISA Known Exploited Vulnerabilities catalogue: every entry added in the last 14 days.
class CISAKEVSource final : public FeedSource {
public:
    explicit CISAKEVSource(const Endpoints& endpoints);

    const std::string& id() const override { return fixedID; }
    const std::string& name() const override { return fixedName; }
    SourceTier tier() const override { return SourceTier::official; }
    // Throws the download's error, the JSON parser's error on invalid JSON, or HTTPError
    // "Unexpected KEV response".
    std::vector<RawItem> fetch(const FetchContext& context) const override;
    // The items of a catalogue document, with the window ending at now; throws as fetch does.
    std::vector<RawItem> parse(std::string_view body, TimePoint now) const;

    inline static const std::string fixedID = "cisa-kev";
    inline static const std::string fixedName = "CISA KEV";

private:
    std::string m_catalogueURL;
    std::string m_nvdSite;
};

} // namespace korvane
