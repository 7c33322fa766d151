#pragma once

// Shared by the fuzzers of the JSON source readers: arbitrary bytes as the service's answer.
#include "fetch/FetchErrors.hpp"
#include "model/JsonRead.hpp"
#include "model/RawItem.hpp"
#include "runtime/Time.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace korvane::fuzz {

// Reads the bytes with the source's parser; every item it gives must carry the source's id and
// an item id of the source's form. Failures the reader reports are fine, anything else is not.
template <typename Source>
int parseAnswer(const Source& source, std::string_view idPrefix, const std::uint8_t* data,
                std::size_t size) {
    // Early enough that every dated entry is inside the source's window.
    const TimePoint now = utcTime(2000, 1, 1);
    try {
        for (const RawItem& item :
             source.parse(std::string_view(reinterpret_cast<const char*>(data), size), now)) {
            if (!item.id.starts_with(idPrefix) || item.sourceID != source.id()) {
                std::abort();
            }
        }
    } catch (const HTTPError&) {
        // a document of another shape
    } catch (const Json::parse_error&) {
    } catch (const Json::out_of_range&) {
        // a number beyond double
    }
    return 0;
}

} // namespace korvane::fuzz
