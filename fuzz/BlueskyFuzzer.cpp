// The Bluesky author feed reader over arbitrary bytes.
#include "SourceAnswerFuzzing.hpp"
#include "ingestion/sources/BlueskySource.hpp"

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const BlueskySource source{"fuzz", "Fuzz", "alice.example", Endpoints()};
    return fuzz::parseAnswer(source, "bsky:", data, size);
}
