#pragma once

#include "model/RawItem.hpp"
#include "model/SourceStatus.hpp"

#include <vector>

namespace korvane {

// What one scan of all sources returns: the items (de-duplicated) and one status per source.
struct ScanResult {
    std::vector<RawItem> items;
    std::vector<SourceStatus> statuses;
};

} // namespace korvane
