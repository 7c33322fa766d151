/*
 * Converts a stored source count back into a size, and lists an incident's distinct source names
 * in sorted order.
 */
#include "model/CyberEvent.hpp"

#include "model/JsonRead.hpp"

#include <algorithm>

namespace korvane {

std::size_t SeenScore::countFrom(double stored) {
    // The negated range test also rejects NaN. A value such as 3.5 fails because it truncates to 3
    // and no longer matches.
    if (!(stored >= 0 && stored <= 1e9) || stored != double(std::size_t(stored))) {
        throw DecodeError("\"sourceCount\" must be a whole number");
    }
    return std::size_t(stored);
}

std::vector<std::string> CyberEvent::sourceNames() const {
    std::vector<std::string> names;
    names.reserve(sources.size());
    for (const auto& item : sources) {
        names.push_back(item.sourceName);
    }
    std::sort(names.begin(), names.end());
    // std::unique drops only adjacent repeats, which the sort has just grouped together.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

} // namespace korvane
