// The events file reader over arbitrary bytes: it never fails, and whatever records it keeps must
// survive a save and a strict load unchanged.
#include "model/JsonRead.hpp"
#include "store/EventsFile.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const EventsFile::Contents contents =
        EventsFile::decodeTolerant(std::string_view(reinterpret_cast<const char*>(data), size))
            .contents;
    const EventsFile::Contents again =
        EventsFile::decode(EventsFile::encode(contents.events, contents.raw, contents.history));
    if (again.events != contents.events || again.raw != contents.raw ||
        again.history != contents.history) {
        std::abort();
    }
    return 0;
}
