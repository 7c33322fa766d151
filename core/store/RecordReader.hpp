#pragma once

#include "model/CyberEvent.hpp"
#include "model/RawItem.hpp"

#include <simdjson.h>

// The records of the events file read from a simdjson document, by the rules and with the
// messages of RecordJson: a missing, null or mistyped required field, an unknown enumeration value
// or a date not of the form 2026-03-01T08:15:00Z throws DecodeError. Of a repeated key the last
// counts, as in a parsed document.
namespace korvane::RecordReader {

RawItem rawItem(simdjson::dom::element value);
CyberEvent event(simdjson::dom::element value);

} // namespace korvane::RecordReader
