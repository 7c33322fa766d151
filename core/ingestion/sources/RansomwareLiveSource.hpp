#pragma once

#include "fetch/Endpoints.hpp"
#include "fetch/FeedSource.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The ransomware tracker's recent victims: one claimed attack per victim entry.
class RansomwareLiveSource final : public FeedSource {
public:
    explicit RansomwareLiveSource(const Endpoints& endpoints);

    const std::string& id() const override { return fixedID; }
    // The tracker's public name.
    const std::string& name() const override { return m_name; }
    SourceTier tier() const override { return SourceTier::social; }
    // Throws the download's error, the JSON parser's error on invalid JSON, or HTTPError
    // "Unexpected <name> response".
    std::vector<RawItem> fetch(const FetchContext& context) const override;
    // The items of a victims list; claims without a readable date are published at now. Throws
    // as fetch does.
    std::vector<RawItem> parse(std::string_view body, TimePoint now) const;

    inline static const std::string fixedID = "ransomware-live";

private:
    std::string m_name;
    std::string m_victimsURL;
    std::string m_homePage;
    SourceKind m_kind;
};

} // namespace korvane
