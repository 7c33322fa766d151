#pragma once

#include "fetch/Endpoints.hpp"
#include "fetch/FeedSource.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// Have I Been Pwned: breaches added in the last 7 days, without fabricated ones and spam lists.
class HIBPSource final : public FeedSource {
public:
    explicit HIBPSource(const Endpoints& endpoints);

    const std::string& id() const override { return fixedID; }
    const std::string& name() const override { return fixedName; }
    SourceTier tier() const override { return SourceTier::press; }
    // Throws the download's error, the JSON parser's error on invalid JSON, or HTTPError
    // "Unexpected HIBP response".
    std::vector<RawItem> fetch(const FetchContext& context) const override;
    // The items of a breach list, with the window ending at now; throws as fetch does.
    std::vector<RawItem> parse(std::string_view body, TimePoint now) const;

    inline static const std::string fixedID = "hibp";
    inline static const std::string fixedName = "Have I Been Pwned";

private:
    std::string m_breachesURL;
    std::string m_site;
};

} // namespace korvane
