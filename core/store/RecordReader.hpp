#pragma once

#include "model/CyberEvent.hpp"
#include "model/RawItem.hpp"
#include "store/SeenItems.hpp"

#include <simdjson.h>

#include <stdexcept>

// The records of the events file read with simdjson's On-Demand parser, by the rules and with the
// messages of RecordJson: a missing, null or mistyped required field, an unknown enumeration value
// or a date not of the form 2026-03-01T08:15:00Z throws DecodeError, naming the first failing
// field in the record's own order. Of a repeated key the last counts. Every value is read to its
// end, so text that is not JSON is found wherever it is.
namespace korvane::RecordReader {

// The text is not valid JSON where a record was being read; what() is simdjson's reason.
struct BrokenJson : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// DecodeError for a record that breaks a rule, after which the document reads on; BrokenJson for
// text that is not JSON.
RawItem rawItem(simdjson::ondemand::value value);
CyberEvent event(simdjson::ondemand::value value);
SeenItem seenItem(simdjson::ondemand::value value);

// Reads a value, or a whole document, to its end; BrokenJson unless it is valid JSON.
void validate(simdjson::ondemand::value value);
void validate(simdjson::ondemand::document& document);
// Whether nothing but white space follows what was read of the document.
bool atEnd(simdjson::ondemand::document& document);

// The result's value; BrokenJson for its error.
template <typename T>
T get(simdjson::simdjson_result<T>&& result) {
    T value{};
    if (const auto error = std::move(result).get(value)) {
        throw BrokenJson(simdjson::error_message(error));
    }
    return value;
}

} // namespace korvane::RecordReader
