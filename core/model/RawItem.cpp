#include "model/RawItem.hpp"

#include <algorithm>
#include <numeric>

namespace korvane {

const std::string* RawItem::metaValue(std::string_view key) const {
    const auto it = meta.find(key);
    return it == meta.end() ? nullptr : &it->second;
}

bool RawItem::flag(std::string_view key) const {
    const std::string* value = metaValue(key);
    return value != nullptr && *value == "1";
}

void keepNewest(std::vector<RawItem>& items, std::size_t limit) {
    if (items.size() <= limit) {
        return;
    }
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return items[a].published > items[b].published;
    });
    std::vector<bool> kept(items.size(), false);
    for (std::size_t i = 0; i < limit; ++i) {
        kept[order[i]] = true;
    }
    std::size_t index = 0;
    std::erase_if(items, [&](const RawItem&) { return !kept[index++]; });
}

} // namespace korvane
