// The events file decoder over arbitrary bytes; whatever it accepts must survive a save and load.
#include "model/JsonRead.hpp"
#include "store/EventsFile.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    EventsFile::Contents contents;
    try {
        contents = EventsFile::decode(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const DecodeError&) {
        return 0;
    } catch (const Json::parse_error&) {
        return 0;
    } catch (const Json::out_of_range&) {
        return 0; // a number beyond double
    }
    const EventsFile::Contents again =
        EventsFile::decode(EventsFile::encode(contents.events, contents.raw, contents.history));
    if (again.events != contents.events || again.raw != contents.raw ||
        again.history != contents.history) {
        std::abort();
    }
    return 0;
}
