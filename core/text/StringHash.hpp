#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace korvane {

// Lets a set or map keyed by std::string be searched with a view, without building a string.
struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

} // namespace korvane
