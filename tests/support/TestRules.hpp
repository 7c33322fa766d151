#pragma once

#include "resources/Rules.hpp"

#include <string>
#include <vector>

namespace korvane::test {

// An event type matched by any of the given words.
inline Rules::EventType eventType(std::string id, std::string label, double base,
                                  std::vector<std::string> any) {
    Rules::EventType t;
    t.id = std::move(id);
    t.label = std::move(label);
    t.base = base;
    t.any = std::move(any);
    return t;
}

} // namespace korvane::test
