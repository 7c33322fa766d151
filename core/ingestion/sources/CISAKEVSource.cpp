/*
 * Reads CISA's Known Exploited Vulnerabilities catalogue and turns each entry added in the last 14
 * days into an official-tier item. fetch downloads the catalogue and passes the body to parse.
 * parse filters entries by their "dateAdded" through dayStart and builds each title through
 * vendorAndProduct. It links each item to the CVE's NVD detail page and marks it as KEV and
 * official. Items are also marked as used in ransomware campaigns when the catalogue says "Known".
 * The id and name are fixed, so an entry keeps the same item id across scans.
 */
#include "ingestion/sources/CISAKEVSource.hpp"

#include "fetch/FetchErrors.hpp"
#include "fetch/HTTP.hpp"
#include "fetch/URL.hpp"
#include "ingestion/sources/RemoteJson.hpp"
#include "text/TextClean.hpp"

#include <chrono>
#include <optional>

namespace korvane {

namespace {

// Dates count from midnight UTC. Example: with now at noon, an entry dated 14 days earlier starts
// 14.5 days back and is dropped; one dated 13 days earlier starts 13.5 days back and is kept.
constexpr auto window = std::chrono::days{14};

// "yyyy-MM-dd" at midnight UTC; nothing else is accepted, not even blanks around it, and neither
// is a year the clock cannot hold.
std::optional<TimePoint> dayStart(std::string_view text) {
    // The length and both dashes are checked first, so the loops below only ever index digit
    // positions 0–3, 5–6 and 8–9.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
        return std::nullopt;
    }
    int fields[3] = {};
    const std::size_t starts[3] = {0, 5, 8};
    const std::size_t lengths[3] = {4, 2, 2};
    // Each field builds up its decimal digits; a month of "07" becomes 7. Any non-digit rejects
    // the whole text.
    for (int f = 0; f < 3; ++f) {
        for (std::size_t i = starts[f]; i < starts[f] + lengths[f]; ++i) {
            if (text[i] < '0' || text[i] > '9') {
                return std::nullopt;
            }
            fields[f] = fields[f] * 10 + (text[i] - '0');
        }
    }
    const std::chrono::year_month_day date{std::chrono::year{fields[0]},
                                           std::chrono::month{unsigned(fields[1])},
                                           std::chrono::day{unsigned(fields[2])}};
    // ok() rejects a month of 0 or 13, a day past the month's end, and 29 February outside leap
    // years.
    if (!date.ok()) {
        return std::nullopt;
    }
    return instantOf(std::chrono::sys_days(date));
}

// "DD-WRT" for vendor and product "DD-WRT", "Acme Gateway" for "Acme" and "Gateway": a product
// whose name begins with its vendor's is not given the vendor twice, and keeps the vendor's
// casing.
std::string vendorAndProduct(const std::string& vendor, const std::string& product) {
    // Only ASCII capitals are lowered, so the comparison ignores case for ASCII letters alone.
    const auto lower = [](std::string text) {
        for (char& c : text) {
            c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
        }
        return text;
    };
    const std::string lowerProduct = lower(product);
    // The vendor must match a whole leading word. For vendor "Acme" and product "Acmesoft" this
    // gives "Acme Acmesoft", while "ACME" with "acme router" gives "ACME router".
    const bool named = !vendor.empty() && lowerProduct.starts_with(lower(vendor)) &&
                       (product.size() == vendor.size() || product[vendor.size()] == ' ');
    return named ? vendor + product.substr(vendor.size()) : vendor + " " + product;
}

} // namespace

CISAKEVSource::CISAKEVSource(const Endpoints& endpoints)
    : m_catalogueURL(endpoints.cisa +
                     "/sites/default/files/feeds/known_exploited_vulnerabilities.json")
    , m_nvdSite(endpoints.nvdSite) {}

std::vector<RawItem> CISAKEVSource::fetch(const FetchContext& context) const {
    const std::string body = HTTP::get(m_catalogueURL, "application/json", 15, context.stop);
    return RemoteJson::readFetched(m_catalogueURL, body,
                                   [&] { return parse(body, context.clock.now()); });
}

std::vector<RawItem> CISAKEVSource::parse(std::string_view body, TimePoint now) const {
    // Entries added exactly at windowStart are kept, because the test below drops only those
    // before it.
    const TimePoint windowStart = now - window;
    const Json document = RemoteJson::parse(body);
    const Json* entries = RemoteJson::arrayOfObjects(document, "vulnerabilities");
    if (entries == nullptr) {
        throw HTTPError("Unexpected KEV response");
    }
    std::vector<RawItem> items;
    for (const Json& entry : *entries) {
        const std::string* cve = RemoteJson::string(entry, "cveID");
        const std::string* addedText = RemoteJson::string(entry, "dateAdded");
        const auto added = addedText != nullptr ? dayStart(*addedText) : std::nullopt;
        // An entry with no CVE id, or with a "dateAdded" that is missing, malformed or too old, is
        // skipped without an error.
        if (cve == nullptr || !added || *added < windowStart) {
            continue;
        }
        const std::string* vendorText = RemoteJson::string(entry, "vendorProject");
        const std::string* productText = RemoteJson::string(entry, "product");
        const std::string vendor = vendorText != nullptr ? *vendorText : "";
        const std::string product = productText != nullptr ? *productText : "";
        const std::string* description = RemoteJson::string(entry, "shortDescription");
        // Falls back to the vulnerability name when there is no short description. With neither,
        // the summary is empty.
        if (description == nullptr) {
            description = RemoteJson::string(entry, "vulnerabilityName");
        }
        const std::string cleaned = description != nullptr ? TextClean::plain(*description) : "";
        RawItem& item = items.emplace_back(RawItem{
            .id = fixedID + ":" + *cve,
            .sourceID = fixedID,
            .sourceName = fixedName,
            .tier = SourceTier::official,
            .title = "CISA adds " + vendorAndProduct(vendor, product) + " " + *cve +
                     " to Known Exploited Vulnerabilities",
            .summary = TextClean::prefix(cleaned, 400),
            .url = m_nvdSite + "/vuln/detail/" + URL::encodePathSegment(*cve),
            .published = *added,
            .meta = {{"cve", *cve}, {"vendor", vendor}, {"product", product}},
        });
        item.markKEV();
        item.markOfficial();
        // Only the exact value "Known" marks the item; any other value, or none, leaves it
        // unmarked.
        if (const std::string* use = RemoteJson::string(entry, "knownRansomwareCampaignUse");
            use != nullptr && *use == "Known") {
            item.markRansomwareCampaign();
        }
    }
    return items;
}

} // namespace korvane
