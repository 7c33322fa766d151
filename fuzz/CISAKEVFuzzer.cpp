// The CISA KEV catalogue reader over arbitrary bytes.
#include "SourceAnswerFuzzing.hpp"
#include "ingestion/sources/CISAKEVSource.hpp"

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const CISAKEVSource source{Endpoints()};
    return fuzz::parseAnswer(source, "cisa-kev:", data, size);
}
