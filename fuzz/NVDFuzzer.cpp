// The NVD CVE API answer reader over arbitrary bytes.
#include "SourceAnswerFuzzing.hpp"
#include "ingestion/sources/NVDSource.hpp"

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const NVDSource source{Endpoints()};
    return fuzz::parseAnswer(source, "nvd:", data, size);
}
