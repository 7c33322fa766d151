#pragma once

#include "fetch/FeedSource.hpp"
#include "ingestion/sources/CVERecord.hpp"
#include "ingestion/sources/SSVCClient.hpp"
#include "model/RawItem.hpp"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// CISA's SSVC decision on the CVEs of a scan's items.
namespace korvane::SSVCEnrichment {

// At most this many records are asked for in one scan; answers from the cache do not count.
inline constexpr std::size_t lookupsPerScan = 100;

// The judgements known for upper-case CVE ids, given newest first.
using Lookup = std::function<std::map<std::string, CVERecord::CISAJudgement>(
    const std::vector<std::string>&, const FetchContext&)>;

// The client's record API, through the cache file in cacheFolder when one is given (it is read
// and written on each call); without a folder every call asks again. Asks for the first
// lookupsPerScan ids the cache cannot answer.
Lookup lookup(SSVCClient client, std::optional<std::filesystem::path> cacheFolder);

using Judgements = std::map<std::string, CVERecord::CISAJudgement>;

// What a scan's items already tell and what is left to ask.
struct Plan {
    // Decisions items carry (NVD copies CISA's), by upper-case CVE id.
    Judgements known;
    // CVEs of items without a decision, those of the newest items first.
    std::vector<std::string> ask;
};

Plan plan(const std::vector<RawItem>& items);
// The known judgements and what the lookup finds for the rest; a failing lookup adds nothing.
// Works on the plan alone, so it may run while other code changes the items.
Judgements resolve(Plan plan, const Lookup& lookup, const FetchContext& context);
// Gives each item with a CVE and no decision yet the judgement found for its CVE.
void apply(std::vector<RawItem>& items, const Judgements& judgements);

} // namespace korvane::SSVCEnrichment
