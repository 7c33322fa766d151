// The settings reader over arbitrary bytes, both the tolerant file reading and the strict record
// decoding; whatever it accepts must survive a save and load.
#include "model/Settings.hpp"
#include "model/SettingsIO.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    SettingsIO::decode(bytes);
    Settings settings;
    try {
        settings = Settings::fromJson(Json::parse(bytes));
    } catch (const DecodeError&) {
        return 0;
    } catch (const Json::parse_error&) {
        return 0;
    } catch (const Json::out_of_range&) {
        return 0; // a number beyond double
    }
    if (SettingsIO::decode(compactText(settings.toJson())) != settings) {
        std::abort();
    }
    return 0;
}
