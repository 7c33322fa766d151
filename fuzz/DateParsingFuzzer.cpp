// DateParsing over arbitrary text.
#include "text/DateParsing.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto date = DateParsing::parse(text);
    // White space around a date never changes what it names.
    if (DateParsing::parse(" " + text + "\n") != date) {
        std::abort();
    }
    return 0;
}
