#pragma once

#include "fetch/Endpoints.hpp"
#include "fetch/FeedSource.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// One Bluesky account's own recent posts that mention a security keyword.
class BlueskySource final : public FeedSource {
public:
    BlueskySource(std::string id, std::string name, std::string handle, const Endpoints& endpoints);

    const std::string& id() const override { return m_id; }
    const std::string& name() const override { return m_name; }
    SourceTier tier() const override { return SourceTier::social; }
    // Throws the download's error, the JSON parser's error on invalid JSON, or HTTPError
    // "Unexpected Bluesky response".
    std::vector<RawItem> fetch(const FetchContext& context) const override;
    // The items of an author feed response; posts without a readable date are published at now.
    // Throws as fetch does.
    std::vector<RawItem> parse(std::string_view body, TimePoint now) const;

private:
    std::string m_id;
    std::string m_name;
    std::string m_handle;
    std::string m_feedURL;
    std::string m_site;
    SourceKind m_kind;
};

} // namespace korvane
