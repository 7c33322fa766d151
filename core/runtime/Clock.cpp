/*
 * Gives the process one real clock, shared by every caller.
 */
#include "runtime/Clock.hpp"

namespace korvane {

const Clock& systemClock() {
    static const SystemClock clock;
    return clock;
}

} // namespace korvane
