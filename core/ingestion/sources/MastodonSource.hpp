#pragma once

#include "fetch/FeedSource.hpp"

#include <string>

namespace korvane {

// The public RSS feed of one Mastodon account, kept only for posts about security.
class MastodonSource final : public FeedSource {
public:
    // instance: the server's host (and port); scheme: "https" unless configured otherwise.
    MastodonSource(std::string id, std::string name, std::string instance, std::string user,
                   std::string scheme);

    const std::string& id() const override { return m_id; }
    const std::string& name() const override { return m_name; }
    SourceTier tier() const override { return SourceTier::social; }
    std::vector<RawItem> fetch(const FetchContext& context) const override;

private:
    std::string m_id;
    std::string m_name;
    std::string m_instance;
    std::string m_user;
    std::string m_scheme;
    SourceKind m_kind;
};

} // namespace korvane
