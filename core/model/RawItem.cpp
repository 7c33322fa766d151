#include "model/RawItem.hpp"

namespace korvane {

const std::string* RawItem::metaValue(std::string_view key) const {
    const auto it = meta.find(key);
    return it == meta.end() ? nullptr : &it->second;
}

bool RawItem::flag(std::string_view key) const {
    const std::string* value = metaValue(key);
    return value != nullptr && *value == "1";
}

} // namespace korvane
