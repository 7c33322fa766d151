#include "model/CyberEvent.hpp"

#include <algorithm>

namespace korvane {

std::vector<std::string> CyberEvent::sourceNames() const {
    std::vector<std::string> names;
    names.reserve(sources.size());
    for (const auto& item : sources) {
        names.push_back(item.sourceName);
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

} // namespace korvane
