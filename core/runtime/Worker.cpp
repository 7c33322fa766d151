/*
 * The worker is a function-local static, built on first call and shared by every caller.
 */
#include "runtime/Worker.hpp"

namespace korvane {

Worker& inlineWorker() {
    static InlineWorker worker;
    return worker;
}

} // namespace korvane
