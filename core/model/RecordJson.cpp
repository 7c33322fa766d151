/*
 * Turns the stored records (raw items, score breakdowns, incidents and source statuses) into JSON
 * objects and back. Writers emit every required field plus the optionals that are set. Readers use
 * the strict JsonRead checks, parse enums by name or number and dates by IsoDate, and turn each
 * bad value into a DecodeError. Lists go through listFrom, and nested readers add a path prefix to
 * the error, so a failure deep in an events file names where it is. Raw items get their facts
 * rebuilt after reading.
 */
#include "model/RecordJson.hpp"

namespace korvane::RecordJson {

namespace {

Json timeJson(TimePoint t) {
    return IsoDate::format(t);
}

TimePoint timeFrom(const Json& value, std::string_view key) {
    // The value must be a JSON string before its date is checked, so a number here fails as a type
    // error, not a date error.
    const std::string text = JsonRead::asString(value, key);
    const auto parsed = IsoDate::parse(text);
    if (!parsed) {
        // The message quotes the bad text so it can be found in the file.
        throw DecodeError("\"" + std::string(key) + "\" is not a date of the form " +
                          "2026-03-01T08:15:00Z: " + text);
    }
    return *parsed;
}

TimePoint requiredTime(const Json& object, std::string_view key) {
    return timeFrom(JsonRead::field(object, key), key);
}

std::optional<TimePoint> optionalTime(const Json& object, std::string_view key) {
    const Json* value = JsonRead::optionalField(object, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    return timeFrom(*value, key);
}

Severity severityFrom(const Json& value, std::string_view key) {
    // The integer check comes first, so 2.0 is rejected even though it has a whole value;
    // fromNumber then rejects integers it does not map.
    if (!value.is_number_integer()) {
        throw DecodeError("\"" + std::string(key) + "\" must be an integer from 0 to 3");
    }
    const auto severity = SeverityInfo::fromNumber(value.get<long long>());
    if (!severity) {
        throw DecodeError("\"" + std::string(key) + "\" must be an integer from 0 to 3");
    }
    return *severity;
}

template <typename T, typename Decode>
std::vector<T> listFrom(const Json& value, std::string_view key, Decode decode) {
    if (!value.is_array()) {
        throw DecodeError("\"" + std::string(key) + "\" must be an array");
    }
    std::vector<T> list;
    list.reserve(value.size());
    // Each element's error is rewrapped with its index: a bad tier in the third source reads
    // "sources[2]: \"tier\" has an unknown value: ...".
    for (size_t i = 0; i < value.size(); ++i) {
        try {
            list.push_back(decode(value[i]));
        } catch (const DecodeError& error) {
            throw DecodeError(std::string(key) + "[" + std::to_string(i) + "]: " + error.what());
        }
    }
    return list;
}

} // namespace

Json toJson(const RawItem& item) {
    Json json = Json::object();
    // The object_t reference lets fields be emplaced straight into the underlying map.
    auto& object = json.get_ref<Json::object_t&>();
    object.emplace("id", item.id);
    object.emplace("sourceID", item.sourceID);
    object.emplace("sourceName", item.sourceName);
    object.emplace("tier", SourceTierInfo::name(item.tier));
    object.emplace("title", item.title);
    object.emplace("summary", item.summary);
    object.emplace("url", item.url);
    object.emplace("published", timeJson(item.published));
    // emplace returns the inserted node, whose value becomes the meta object that each meta pair
    // is copied into as a JSON string.
    auto& meta = object.emplace("meta", Json::object()).first->second.get_ref<Json::object_t&>();
    for (const auto& [key, value] : item.meta) {
        meta.emplace(key, value);
    }
    return json;
}

RawItem rawItemFromJson(const Json& json) {
    // Called for its check alone: anything but an object throws before any field is read.
    JsonRead::object(json, "a raw item");
    RawItem item;
    item.id = JsonRead::string(json, "id");
    item.sourceID = JsonRead::string(json, "sourceID");
    item.sourceName = JsonRead::string(json, "sourceName");
    const std::string tier = JsonRead::string(json, "tier");
    const auto parsedTier = SourceTierInfo::fromName(tier);
    // An unknown tier name is rejected instead of falling back to the default tier.
    if (!parsedTier) {
        throw DecodeError("\"tier\" has an unknown value: " + tier);
    }
    item.tier = *parsedTier;
    item.title = JsonRead::string(json, "title");
    item.summary = JsonRead::string(json, "summary");
    item.url = JsonRead::string(json, "url");
    item.published = requiredTime(json, "published");
    const Json& meta = JsonRead::field(json, "meta");
    // Every meta value must be a string, matching the string-to-string Meta map; a number or null
    // here fails the whole item.
    if (!meta.is_object()) {
        throw DecodeError("\"meta\" must be an object of strings");
    }
    for (const auto& [key, value] : meta.items()) {
        if (!value.is_string()) {
            throw DecodeError("\"meta\" must be an object of strings");
        }
        item.meta.emplace(key, value.get<std::string>());
    }
    // facts are never written, so they are rebuilt here from the meta and source fields just read.
    item.deriveFacts();
    return item;
}

Json toJson(const ScoreLine& line) {
    return Json{{"label", line.label}, {"points", line.points}};
}

ScoreLine scoreLineFromJson(const Json& json) {
    JsonRead::object(json, "a score line");
    return ScoreLine{JsonRead::string(json, "label"), JsonRead::number(json, "points")};
}

Json toJson(const ScoreBreakdown& breakdown) {
    Json lines = Json::array();
    for (const auto& line : breakdown.lines) {
        lines.push_back(toJson(line));
    }
    // Severity is written as its number, which severityFrom reads back; the nested lines use the
    // ScoreLine writer.
    return Json{{"lines", std::move(lines)},
                {"subtotal", breakdown.subtotal},
                {"confirmationMultiplier", breakdown.confirmationMultiplier},
                {"geoMultiplier", breakdown.geoMultiplier},
                {"floors", breakdown.floors},
                {"caps", breakdown.caps},
                {"total", breakdown.total},
                {"severity", SeverityInfo::number(breakdown.severity)},
                {"whyLine", breakdown.whyLine}};
}

ScoreBreakdown breakdownFromJson(const Json& json) {
    JsonRead::object(json, "a score breakdown");
    ScoreBreakdown breakdown;
    // Line errors already carry "lines[i]" from listFrom; the caller adds any outer prefix.
    breakdown.lines =
        listFrom<ScoreLine>(JsonRead::field(json, "lines"), "lines", scoreLineFromJson);
    breakdown.subtotal = JsonRead::number(json, "subtotal");
    breakdown.confirmationMultiplier = JsonRead::number(json, "confirmationMultiplier");
    breakdown.geoMultiplier = JsonRead::number(json, "geoMultiplier");
    breakdown.floors = JsonRead::stringList(json, "floors");
    breakdown.caps = JsonRead::stringList(json, "caps");
    breakdown.total = JsonRead::number(json, "total");
    breakdown.severity = severityFrom(JsonRead::field(json, "severity"), "severity");
    breakdown.whyLine = JsonRead::string(json, "whyLine");
    return breakdown;
}

namespace {

// Any failure inside, including in the nested breakdown, is reported under "seenScore: ".
SeenScore seenScoreFromJson(const Json& json) {
    try {
        JsonRead::object(json, "a seen score");
        SeenScore seen;
        seen.breakdown = breakdownFromJson(JsonRead::field(json, "breakdown"));
        seen.sourceCount = SeenScore::countFrom(JsonRead::number(json, "sourceCount"));
        return seen;
    } catch (const DecodeError& error) {
        throw DecodeError(std::string("seenScore: ") + error.what());
    }
}

} // namespace

Json toJson(const CyberEvent& event) {
    Json json = Json::object();
    auto& object = json.get_ref<Json::object_t&>();
    object.emplace("id", event.id);
    object.emplace("headline", event.headline);
    object.emplace("summary", event.summary);
    object.emplace("url", event.url);
    object.emplace("sources", toJson(event.sources));
    object.emplace("firstSeen", timeJson(event.firstSeen));
    object.emplace("lastUpdated", timeJson(event.lastUpdated));
    object.emplace("raisedAt", timeJson(event.raisedAt));
    object.emplace("confirmation", ConfirmationInfo::name(event.confirmation));
    object.emplace("breakdown", toJson(event.breakdown));
    object.emplace("dismissed", event.dismissed);
    object.emplace("notified", event.notified);
    // Optional fields are written only when set, and eventFromJson treats a missing or null key as
    // unset.
    if (event.country) {
        json["country"] = *event.country;
    }
    if (event.dismissedAt) {
        json["dismissedAt"] = timeJson(*event.dismissedAt);
    }
    if (event.lastReminderAt) {
        json["lastReminderAt"] = timeJson(*event.lastReminderAt);
    }
    if (event.notifiedAt) {
        json["notifiedAt"] = timeJson(*event.notifiedAt);
    }
    if (event.notifiedSeverity) {
        json["notifiedSeverity"] = SeverityInfo::number(*event.notifiedSeverity);
    }
    if (event.snoozedUntil) {
        json["snoozedUntil"] = timeJson(*event.snoozedUntil);
    }
    if (event.seenScore) {
        // seenScore is written inline here with the raw sourceCount, and read back by
        // seenScoreFromJson.
        json["seenScore"] = {{"breakdown", toJson(event.seenScore->breakdown)},
                             {"sourceCount", event.seenScore->sourceCount}};
    }
    // heldBack is written only when true; a missing key on reading leaves the event's own default.
    if (event.heldBack) {
        json["heldBack"] = true;
    }
    return json;
}

CyberEvent eventFromJson(const Json& json) {
    JsonRead::object(json, "an incident");
    CyberEvent event;
    event.id = JsonRead::string(json, "id");
    event.headline = JsonRead::string(json, "headline");
    event.summary = JsonRead::string(json, "summary");
    event.url = JsonRead::string(json, "url");
    // Each source goes through rawItemFromJson, so every source's facts are rebuilt during the
    // read.
    event.sources = listFrom<RawItem>(JsonRead::field(json, "sources"), "sources", rawItemFromJson);
    event.firstSeen = requiredTime(json, "firstSeen");
    event.lastUpdated = requiredTime(json, "lastUpdated");
    event.raisedAt = requiredTime(json, "raisedAt");
    if (const Json* country = JsonRead::optionalField(json, "country")) {
        event.country = JsonRead::asString(*country, "country");
    }
    const std::string confirmation = JsonRead::string(json, "confirmation");
    const auto parsedConfirmation = ConfirmationInfo::fromName(confirmation);
    if (!parsedConfirmation) {
        throw DecodeError("\"confirmation\" has an unknown value: " + confirmation);
    }
    event.confirmation = *parsedConfirmation;
    // Gives breakdown errors a "breakdown: " prefix, matching the "seenScore: " one.
    try {
        event.breakdown = breakdownFromJson(JsonRead::field(json, "breakdown"));
    } catch (const DecodeError& error) {
        throw DecodeError(std::string("breakdown: ") + error.what());
    }
    // dismissed and notified are required booleans, while their time stamps are optional and read
    // independently of them.
    event.dismissed = JsonRead::boolean(json, "dismissed");
    event.dismissedAt = optionalTime(json, "dismissedAt");
    event.lastReminderAt = optionalTime(json, "lastReminderAt");
    event.notified = JsonRead::boolean(json, "notified");
    event.notifiedAt = optionalTime(json, "notifiedAt");
    // A null or absent notifiedSeverity leaves it unset; a present one must pass the same integer
    // check as severity.
    if (const Json* severity = JsonRead::optionalField(json, "notifiedSeverity")) {
        event.notifiedSeverity = severityFrom(*severity, "notifiedSeverity");
    }
    event.snoozedUntil = optionalTime(json, "snoozedUntil");
    if (const Json* seen = JsonRead::optionalField(json, "seenScore")) {
        event.seenScore = seenScoreFromJson(*seen);
    }
    if (const Json* held = JsonRead::optionalField(json, "heldBack")) {
        event.heldBack = JsonRead::asBoolean(*held, "heldBack");
    }
    return event;
}

Json toJson(const SourceStatus& status) {
    Json json{{"id", status.id},
              {"name", status.name},
              {"ok", status.ok},
              {"itemCount", status.itemCount}};
    // lastError, lastFetched and note are left out when unset; statusFromJson accepts their
    // absence or null.
    if (status.lastError) {
        json["lastError"] = *status.lastError;
    }
    if (status.lastFetched) {
        json["lastFetched"] = timeJson(*status.lastFetched);
    }
    if (status.note) {
        json["note"] = *status.note;
    }
    return json;
}

SourceStatus statusFromJson(const Json& json) {
    JsonRead::object(json, "a source status");
    SourceStatus status;
    status.id = JsonRead::string(json, "id");
    status.name = JsonRead::string(json, "name");
    status.ok = JsonRead::boolean(json, "ok");
    if (const Json* error = JsonRead::optionalField(json, "lastError")) {
        status.lastError = JsonRead::asString(*error, "lastError");
    }
    // An unset lastFetched stays unset rather than getting a default time.
    status.lastFetched = optionalTime(json, "lastFetched");
    status.itemCount = JsonRead::integer(json, "itemCount");
    if (const Json* note = JsonRead::optionalField(json, "note")) {
        status.note = JsonRead::asString(*note, "note");
    }
    return status;
}

Json toJson(const std::vector<RawItem>& items) {
    Json json = Json::array();
    // The array is sized once up front, then filled with one object per item in order.
    json.get_ref<Json::array_t&>().reserve(items.size());
    for (const auto& item : items) {
        json.push_back(toJson(item));
    }
    return json;
}

Json toJson(const std::vector<CyberEvent>& events) {
    Json json = Json::array();
    json.get_ref<Json::array_t&>().reserve(events.size());
    for (const auto& event : events) {
        json.push_back(toJson(event));
    }
    return json;
}

std::vector<RawItem> rawItemsFromJson(const Json& json) {
    // The key only names the error prefix: a bad element reads "items[i]: ...", just as the events
    // list reads "events[i]: ...".
    return listFrom<RawItem>(json, "items", rawItemFromJson);
}

std::vector<CyberEvent> eventsFromJson(const Json& json) {
    return listFrom<CyberEvent>(json, "events", eventFromJson);
}

} // namespace korvane::RecordJson
