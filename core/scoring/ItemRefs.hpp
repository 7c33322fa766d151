#pragma once

#include "model/RawItem.hpp"

#include <functional>
#include <vector>

namespace korvane {

// A cluster's items where they lie: the pipeline scores every group of a window, and copies items
// only into the incidents it builds.
using ItemRefs = std::vector<std::reference_wrapper<const RawItem>>;

} // namespace korvane
