#pragma once

#include "model/Enums.hpp"
#include "runtime/Time.hpp"

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// Facts a source passes to scoring ("kev", "cve", "records", ...); flags hold "1".
using Meta = std::map<std::string, std::string, std::less<>>;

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

    // The meta value under key, or nullptr when absent.
    const std::string* metaValue(std::string_view key) const;
    // True when the meta value under key is exactly "1".
    bool flag(std::string_view key) const;

    bool operator==(const RawItem&) const = default;
};

// Keeps the newest limit items (by publication; of equal dates the earlier listed), in their
// order.
void keepNewest(std::vector<RawItem>& items, std::size_t limit);

} // namespace korvane
