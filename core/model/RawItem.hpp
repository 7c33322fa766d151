#pragma once

#include "model/Enums.hpp"
#include "model/SSVC.hpp"
#include "runtime/Time.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// Facts a source passes to scoring ("kev", "cve", "records", ...); flags hold "1". The form the
// events file keeps: scoring reads the typed ItemFacts instead.
using Meta = std::map<std::string, std::string, std::less<>>;

// The kinds of service that scoring treats apart.
enum class SourceKind { other, vulnerabilityDatabase, vendorAdvisory };

namespace SourceKinds {
// Told by the source's id and name: "nvd" in the id marks the vulnerability database, "psirt" or
// "msrc" in the id or name a vendor's own advisories.
SourceKind of(std::string_view sourceID, std::string_view sourceName);
} // namespace SourceKinds

// The facts of meta that scoring reads, typed once. A number is the value its meta text reads
// back as, so an item read from the events file scores as it did when fetched.
struct ItemFacts {
    bool kev = false;
    bool official = false;
    bool claimed = false;
    std::optional<double> cvss{};
    std::optional<double> epss{};
    std::optional<double> records{};
    // CISA's decision points for the item's CVE.
    std::optional<SSVC::Points> ssvc{};
    // KEV lists the CVE as used in ransomware campaigns.
    bool ransomwareCampaign = false;
    SourceKind source = SourceKind::other;

    bool operator==(const ItemFacts&) const = default;
};

// One item as delivered by a source, before clustering. Equal ids mean the same item.
struct RawItem {
    std::string id;
    std::string sourceID;
    std::string sourceName;
    SourceTier tier = SourceTier::press;
    std::string title;
    std::string summary;
    std::string url;
    TimePoint published;
    Meta meta;
    // Follows from meta and the source; never stored.
    ItemFacts facts{};

    // The meta value under key, or nullptr when absent.
    const std::string* metaValue(std::string_view key) const;
    // True when the meta value under key is exactly "1".
    bool flag(std::string_view key) const;

    // What a source knows, written to meta and facts together.
    void markKEV();
    void markOfficial();
    void markClaimed();
    void setCVSS(double score);       // one decimal
    void setEPSS(double probability); // four decimals
    void setRecords(std::uint64_t count);
    // "ssvc" and, when CISA gave one, "ssvcTime" (its timestamp as written).
    void setSSVC(const SSVC::Points& points, std::string_view timestamp);
    void markRansomwareCampaign();

    // facts from meta, the source id and the source name: for an item read back from a file.
    void deriveFacts();

    // The stored form decides; facts follow from it.
    bool operator==(const RawItem& other) const;
};

// Keeps the newest limit items (by publication; of equal dates the earlier listed), in their
// order.
void keepNewest(std::vector<RawItem>& items, std::size_t limit);

} // namespace korvane
