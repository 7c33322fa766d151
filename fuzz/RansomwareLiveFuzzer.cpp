// The ransomware tracker victims reader over arbitrary bytes.
#include "SourceAnswerFuzzing.hpp"
#include "ingestion/sources/RansomwareLiveSource.hpp"

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const RansomwareLiveSource source{Endpoints()};
    return fuzz::parseAnswer(source, "ransomware-live:", data, size);
}
