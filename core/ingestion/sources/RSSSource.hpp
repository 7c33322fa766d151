#pragma once

#include "fetch/FeedSource.hpp"

#include <string>
#include <vector>

namespace korvane {

// Any RSS or Atom feed: a configured one or an extra feed the user added.
class RSSSource final : public FeedSource {
public:
    RSSSource(std::string id, std::string name, std::string url, SourceTier tier,
              std::vector<std::string> keywordFilter, bool official);

    const std::string& id() const override { return m_id; }
    const std::string& name() const override { return m_name; }
    SourceTier tier() const override { return m_tier; }
    const std::string& url() const { return m_url; }
    // Throws HTTPError "Response was not a valid RSS/Atom feed" for a body that yields no entries
    // and does not start like a feed (a login page, say), and HTTPError with the reason for a feed
    // it cannot read at all; notes the entries it skipped.
    std::vector<RawItem> fetch(const FetchContext& context) const override;

private:
    std::string m_id;
    std::string m_name;
    std::string m_url;
    SourceTier m_tier;
    std::vector<std::string> m_keywordFilter;
    bool m_official;
    SourceKind m_kind;
};

} // namespace korvane
