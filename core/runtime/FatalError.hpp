#pragma once

#include <stdexcept>

namespace korvane {

// A start-up failure that stops the program with its fixed message and exit status 1.
struct FatalError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace korvane
