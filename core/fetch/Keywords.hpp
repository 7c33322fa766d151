#pragma once

#include <string_view>

// The security vocabulary that keeps social posts on topic. Safe to call from any thread.
namespace korvane::Keywords {

// True when text contains, in any letter case, one of: breach, hack, ransom, zero-day, 0-day,
// exploit, CVE-, vulnerab, leak, attack, malware, outage, stolen, compromis.
bool mentionsSecurity(std::string_view text);

} // namespace korvane::Keywords
