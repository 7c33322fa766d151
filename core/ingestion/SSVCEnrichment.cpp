/*
 * Adds CISA SSVC decisions and KEV addition dates to items in three steps. plan collects the
 * decisions items already carry and the CVEs still undecided. resolve merges what a lookup answers
 * without replacing known decisions. apply writes the results onto items that lack a decision.
 * lookup builds the Lookup that resolve calls: it answers from the SSVCCache file first and asks
 * the SSVCClient only for the rest. CVE ids from each item's "cve" meta value are upper-cased
 * before any matching.
 */
#include "ingestion/SSVCEnrichment.hpp"

#include "ingestion/SSVCCache.hpp"
#include "text/TextMatch.hpp"

#include <algorithm>
#include <numeric>
#include <set>

namespace korvane::SSVCEnrichment {

namespace {

// Only ASCII letters change, e.g. "cve-2024-1234" becomes "CVE-2024-1234"; other bytes stay as
// they are.
std::string upperCased(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = char(c - 'a' + 'A');
        }
    }
    return text;
}

std::optional<std::string> cveOf(const RawItem& item) {
    const std::string* cve = item.metaValue("cve");
    return cve != nullptr ? std::optional(upperCased(*cve)) : std::nullopt;
}

void applyTo(RawItem& item, const CVERecord::CISAJudgement& judgement) {
    if (judgement.ssvc) {
        item.setSSVC(judgement.ssvc->points, judgement.ssvc->timestamp);
    }
    if (judgement.kevDateAdded) {
        item.meta.insert_or_assign("kevDateAdded", *judgement.kevDateAdded);
    }
}

// Well-formed CVEs of items still without a decision, those of the newest items first.
std::vector<std::string> undecidedCVEs(const std::vector<RawItem>& items, const Judgements& known) {
    // Indices are sorted instead of the items. stable_sort keeps list order among items with equal
    // published times, so of two such items the earlier one's CVE comes first.
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&items](std::size_t a, std::size_t b) {
        return items[a].published > items[b].published;
    });
    std::vector<std::string> cves;
    std::set<std::string, std::less<>> seen;
    for (const std::size_t index : order) {
        const auto cve = cveOf(items[index]);
        // seen.insert comes last in the chain, so it records only CVEs that passed every other
        // check; the newest item carrying a CVE fixes its position.
        if (cve && TextMatch::isCVEID(*cve) && !items[index].facts.ssvc && !known.contains(*cve) &&
            seen.insert(*cve).second) {
            cves.push_back(*cve);
        }
    }
    return cves;
}

} // namespace

Lookup lookup(SSVCClient client, std::optional<std::filesystem::path> cacheFolder) {
    return [client = std::move(client), cacheFolder = std::move(cacheFolder)](
               const std::vector<std::string>& cves, const FetchContext& context) {
        // Without a folder each call starts from an empty cache, so every id counts as unanswered.
        const auto file =
            cacheFolder ? std::optional(*cacheFolder / SSVCCache::fileName) : std::nullopt;
        SSVCCache cache = file ? SSVCCache::load(*file) : SSVCCache();
        const TimePoint now = context.clock.now();
        std::map<std::string, CVERecord::CISAJudgement> found;
        std::vector<std::string> ask;
        // Example: 150 ids of which 30 are fresh in the cache gives 30 answered from the cache and
        // the next 100 asked; the last 20 get nothing this call.
        for (const std::string& cve : cves) {
            if (const SSVCCache::Entry* entry = cache.fresh(cve, now)) {
                found.insert_or_assign(cve, entry->judgement);
            } else if (ask.size() < lookupsPerScan) {
                ask.push_back(cve);
            }
        }
        // Returning here leaves the cache file untouched when the cache answered everything.
        if (ask.empty()) {
            return found;
        }
        for (auto& [cve, judgement] : client.judgements(ask, context)) {
            // Each answer is stored with now as its read time. Ids the client returns nothing for
            // are not cached, so they are asked again on the next call.
            cache.put(cve, {now, judgement});
            found.insert_or_assign(cve, std::move(judgement));
        }
        if (file) {
            std::error_code ignored;
            std::filesystem::create_directories(*cacheFolder, ignored);
            cache.save(*file); // a cache that cannot be written costs only more requests
        }
        return found;
    };
}

Plan plan(const std::vector<RawItem>& items) {
    Plan plan;
    for (const RawItem& item : items) {
        const auto cve = cveOf(item);
        // The first item carrying a decision for a CVE wins; its "ssvcTime" meta value, or an
        // empty string, becomes the timestamp.
        if (cve && item.facts.ssvc && !plan.known.contains(*cve)) {
            const std::string* time = item.metaValue("ssvcTime");
            plan.known[*cve].ssvc = CVERecord::Assessment{*item.facts.ssvc, time ? *time : ""};
        }
    }
    plan.ask = undecidedCVEs(items, plan.known);
    return plan;
}

Judgements resolve(Plan plan, const Lookup& lookup, const FetchContext& context) {
    if (!lookup || plan.ask.empty()) {
        return std::move(plan.known);
    }
    try {
        for (auto& [cve, judgement] : lookup(plan.ask, context)) {
            // try_emplace keeps a decision an item carries over a lookup answer for the same CVE.
            // Any extra ids the lookup returns are kept as well.
            plan.known.try_emplace(cve, std::move(judgement));
        }
    } catch (const std::exception&) {
        // Decisions are an extra; the items keep what they have.
    }
    return std::move(plan.known);
}

void apply(std::vector<RawItem>& items, const Judgements& judgements) {
    for (RawItem& item : items) {
        const auto cve = cveOf(item);
        // An item that already has a decision is skipped entirely, so it does not receive a
        // kevDateAdded either.
        if (!cve || item.facts.ssvc) {
            continue;
        }
        if (const auto found = judgements.find(*cve); found != judgements.end()) {
            applyTo(item, found->second);
        }
    }
}

} // namespace korvane::SSVCEnrichment
