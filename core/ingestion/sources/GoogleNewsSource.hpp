#pragma once

#include "fetch/FeedSource.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// A Google News search whose results count only from publishers on the allowlist.
class GoogleNewsSource final : public FeedSource {
public:
    // origin: the search service, "https://news.google.com" unless configured otherwise.
    GoogleNewsSource(std::string id, std::string name, std::string query,
                     const std::vector<std::string>& allowlist, std::string origin);

    const std::string& id() const override { return m_id; }
    const std::string& name() const override { return m_name; }
    SourceTier tier() const override { return SourceTier::press; }
    std::vector<RawItem> fetch(const FetchContext& context) const override;

    // The publisher, trimmed and in any letter case, equals an allowlist entry or contains an
    // entry of at least 6 characters.
    bool allowed(std::string_view publisher) const;

private:
    std::string requestURL() const;

    std::string m_id;
    std::string m_name;
    std::string m_query;
    std::vector<std::string> m_allowlist; // lower case
    std::string m_origin;
    SourceKind m_kind;
};

} // namespace korvane
