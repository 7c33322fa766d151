// The CVE record reader (CISA's SSVC decision) over arbitrary bytes.
#include "ingestion/sources/CVERecord.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    try {
        const auto judgement = CVERecord::read(body, "CVE-2024-1709");
        if (judgement.ssvc &&
            SSVC::fromMetaText(SSVC::metaText(judgement.ssvc->points)) != judgement.ssvc->points) {
            std::abort(); // what is stored must read back as the same decision
        }
    } catch (const Json::exception&) {
    } catch (const CVERecord::RecordError&) {
    }
    return 0;
}
