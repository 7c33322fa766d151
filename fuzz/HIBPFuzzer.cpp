// The Have I Been Pwned breach list reader over arbitrary bytes.
#include "SourceAnswerFuzzing.hpp"
#include "ingestion/sources/HIBPSource.hpp"

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const HIBPSource source{Endpoints()};
    return fuzz::parseAnswer(source, "hibp:", data, size);
}
