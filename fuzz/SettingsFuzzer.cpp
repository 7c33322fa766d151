// The settings reader over arbitrary bytes: whatever it reads, keys refused or not, must survive a
// save and load without a problem.
#include "model/SettingsIO.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const SettingsIO::Loaded loaded = SettingsIO::decode(bytes);
    const SettingsIO::Loaded again = SettingsIO::decode(compactText(loaded.settings.toJson()));
    if (again.settings != loaded.settings || !again.report.empty()) {
        std::abort();
    }
    return 0;
}
