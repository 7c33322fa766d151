#pragma once

#include "model/CyberEvent.hpp"
#include "model/JsonRead.hpp"
#include "model/RawItem.hpp"
#include "model/ScoreBreakdown.hpp"
#include "model/SourceStatus.hpp"

#include <vector>

// JSON forms of the records: keys are the field names, absent optionals are left out, and
// time points use the events file's ISO 8601 form. Decoding is strict (DecodeError).
namespace korvane::RecordJson {

Json toJson(const RawItem& item);
Json toJson(const ScoreLine& line);
Json toJson(const ScoreBreakdown& breakdown);
Json toJson(const CyberEvent& event);
Json toJson(const SourceStatus& status);

RawItem rawItemFromJson(const Json& json);
ScoreLine scoreLineFromJson(const Json& json);
ScoreBreakdown breakdownFromJson(const Json& json);
CyberEvent eventFromJson(const Json& json);
SourceStatus statusFromJson(const Json& json);

Json toJson(const std::vector<RawItem>& items);
Json toJson(const std::vector<CyberEvent>& events);
std::vector<RawItem> rawItemsFromJson(const Json& json);
std::vector<CyberEvent> eventsFromJson(const Json& json);

} // namespace korvane::RecordJson
