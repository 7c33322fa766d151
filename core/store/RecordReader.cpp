/*
 * Decodes raw items, incidents and seen items from simdjson On-Demand values. Each object's fields
 * are read in the order they arrive, but errors are reported in the record's declared key order.
 * Small readers turn one value into a typed field, or throw DecodeError with a message naming the
 * key. readFields drives every record through per-key lambdas. listOf and nested prefix inner
 * errors with their position. validate walks every value that is skipped or rejected, so broken
 * text surfaces as BrokenJson wherever it lies.
 */
#include "store/RecordReader.hpp"

#include "model/JsonRead.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace korvane::RecordReader {

namespace {

namespace od = simdjson::ondemand;

// [[noreturn]] lets callers dereference an optional right after the check, with no path that falls
// through.
[[noreturn]] void fail(std::string message) {
    throw DecodeError(std::move(message));
}

std::string quoted(std::string_view key) {
    return "\"" + std::string(key) + "\"";
}

// The value as a T, or absent when it is JSON of another type (then read to its end, so that the
// document reads on).
template <typename T, typename Get>
std::optional<T> typed(od::value& value, Get get) {
    // INCORRECT_TYPE is the one error that means valid JSON of another kind. The value is then
    // read through by validate, so the enclosing object or array can go on to its next member. Any
    // other error means broken text.
    T result{};
    const auto error = get(value).get(result);
    if (error == simdjson::INCORRECT_TYPE) {
        validate(value);
        return std::nullopt;
    }
    if (error) {
        throw BrokenJson(simdjson::error_message(error));
    }
    return result;
}

// Shared getters for typed(); numbers and booleans pass their own lambdas inline.
const auto getString = [](od::value& value) { return value.get_string(); };
const auto getObject = [](od::value& value) { return value.get_object(); };
const auto getArray = [](od::value& value) { return value.get_array(); };

std::string_view asString(od::value value, std::string_view key) {
    // A mistyped value has already been consumed by typed(), so failing here leaves the cursor
    // ready for the next field.
    const auto text = typed<std::string_view>(value, getString);
    if (!text) {
        fail(quoted(key) + " must be a string");
    }
    return *text;
}

double asNumber(od::value value, std::string_view key) {
    const auto number = typed<double>(value, [](od::value& v) { return v.get_double(); });
    if (!number) {
        fail(quoted(key) + " must be a number");
    }
    return *number;
}

bool asBoolean(od::value value, std::string_view key) {
    const auto flag = typed<bool>(value, [](od::value& v) { return v.get_bool(); });
    if (!flag) {
        fail(quoted(key) + " must be a boolean");
    }
    return *flag;
}

TimePoint asTime(od::value value, std::string_view key) {
    // A date must first be a string: a numeric timestamp fails with the string message, not the
    // date one.
    const std::string_view text = asString(value, key);
    const auto time = IsoDate::parse(text);
    if (!time) {
        fail(quoted(key) + " is not a date of the form 2026-03-01T08:15:00Z: " + std::string(text));
    }
    return *time;
}

Severity asSeverity(od::value value, std::string_view key) {
    // Built once because the type check and the range check report the same text.
    const std::string message = quoted(key) + " must be an integer from 0 to 3";
    // Only a signed integer can be one: not a fraction, nor a number above the signed range.
    if (get(value.type()) != od::json_type::number ||
        get(value.get_number_type()) != od::number_type::signed_integer) {
        // A value such as 2.0 or 1e3 is a floating number to simdjson, so it lands here. It is
        // consumed before failing, so the record's remaining fields still read.
        validate(value);
        fail(message);
    }
    // fromNumber decides the range. A signed integer that names no severity gets the same message.
    const auto severity = SeverityInfo::fromNumber(get(value.get_int64()));
    if (!severity) {
        fail(message);
    }
    return *severity;
}

std::vector<std::string> asStringList(od::value value, std::string_view key) {
    const std::string message = quoted(key) + " must be an array of strings";
    // Fails before any element is read when the value is not an array at all.
    auto array = typed<od::array>(value, getArray);
    if (!array) {
        fail(message);
    }
    std::vector<std::string> list;
    // The loop runs to the end even after a non-string, so every element is consumed before the
    // single failure.
    bool allStrings = true;
    for (auto element : *array) {
        od::value item = get(std::move(element));
        if (const auto text = typed<std::string_view>(item, getString)) {
            list.emplace_back(*text);
        } else {
            allStrings = false;
        }
    }
    if (!allStrings) {
        fail(message);
    }
    return list;
}

// Every element is read, also after one fails, and the first failure is reported.
template <typename T, typename Decode>
std::vector<T> listOf(od::value value, std::string_view key, Decode decode) {
    // Fails on the key itself when the value is no array, with no index prefix.
    auto array = typed<od::array>(value, getArray);
    if (!array) {
        fail(quoted(key) + " must be an array");
    }
    std::vector<T> list;
    // Keeps only the first failing element's message, prefixed by key and index, e.g. sources[2]:
    // missing key "url". Later failures are dropped, but their elements are still read.
    std::optional<std::string> firstError;
    std::size_t index = 0;
    for (auto element : *array) {
        try {
            // A BrokenJson from an element is not caught here and ends the whole read.
            list.push_back(decode(get(std::move(element))));
        } catch (const DecodeError& error) {
            if (!firstError) {
                firstError = std::string(key) + "[" + std::to_string(index) + "]: " + error.what();
            }
        }
        ++index;
    }
    if (firstError) {
        fail(*firstError);
    }
    return list;
}

Meta metaOf(od::value value) {
    // One message covers both a non-object and any non-string value.
    const std::string message = "\"meta\" must be an object of strings";
    auto object = typed<od::object>(value, getObject);
    if (!object) {
        fail(message);
    }
    Meta meta;
    bool allStrings = true;
    // A non-string value only marks the failure; the loop still reads the rest of the object.
    for (auto field : *object) {
        const std::string_view key = get(field.unescaped_key());
        od::value item = get(field.value());
        const auto text = typed<std::string_view>(item, getString);
        if (!text) {
            allStrings = false;
            continue;
        }
        // Written in key order, so each goes at the end.
        const auto it = meta.emplace_hint(meta.end(), key, *text);
        // emplace_hint leaves an existing entry as it was, so a repeated key's later text is
        // written here, keeping the last one.
        if (it->second != *text) {
            it->second = *text; // a repeated key
        }
    }
    if (!allStrings) {
        fail(message);
    }
    return meta;
}

std::string missingKey(std::string_view key) {
    return "missing key " + quoted(key);
}

// Reads an object's fields in the order they come, each known one with read(index, value) and
// the others just to their end, then reports the first failing key in the record's own order, as
// a reader that looks the keys up one by one would. Returns which keys were there (not null).
template <std::size_t N, typename Read, typename Missing>
std::array<bool, N> readFields(od::value value, const std::array<std::string_view, N>& keys,
                               std::uint32_t optionalKeys, std::string_view what, Read read,
                               Missing missing) {
    // A non-object fails with the record's description, e.g. a raw item must be a JSON object.
    auto object = typed<od::object>(value, getObject);
    if (!object) {
        fail(std::string(what) + " must be a JSON object");
    }
    // present and errors are indexed by key position, not arrival order, which lets the final loop
    // report in declared order.
    std::array<bool, N> present{};
    std::array<std::optional<std::string>, N> errors;
    for (auto field : *object) {
        const std::string_view key = get(field.unescaped_key());
        od::value member = get(field.value());
        // A linear search is enough: the longest key list here has 20 entries.
        const auto found = std::find(keys.begin(), keys.end(), key);
        if (found == keys.end()) {
            // Unknown keys are validated so that bad JSON inside them is still caught.
            validate(member);
            continue;
        }
        const auto i = static_cast<std::size_t>(found - keys.begin());
        // A repeated key starts over: its earlier error is dropped and presence follows the last
        // occurrence, so "id":1 followed by "id":"a" reads as a.
        errors[i].reset();
        // A null counts as absent. A required key given as null fails as missing, and an optional
        // one is left unread.
        present[i] = !get(member.is_null());
        if (present[i]) {
            try {
                read(i, member);
            } catch (const DecodeError& error) {
                // Read errors are stored rather than thrown, so the rest of the object is still
                // consumed.
                errors[i] = error.what();
            }
        }
    }
    // Keys are checked in declared order, and for each key a missing required value is reported
    // before its own read error. With "title" mistyped and "url" missing, the title's error wins,
    // whatever order the object had.
    for (std::size_t i = 0; i < N; ++i) {
        // optionalKeys is a bitmask indexed like keys; a clear bit means that key is required.
        if (!present[i] && (optionalKeys >> i & 1) == 0) {
            fail(missing(keys[i]));
        }
        if (errors[i]) {
            fail(*errors[i]);
        }
    }
    // Callers use present to undo a value left by an earlier occurrence of a key that ended as
    // null.
    return present;
}

// The 32-bit mask holds at most 32 keys; Event uses 20.
constexpr std::uint32_t bit(std::size_t i) {
    return std::uint32_t(1) << i;
}

namespace Item {
// Each enumerator is the index of its name in keys, so the enum and the array must keep the same
// order.
enum Key : std::size_t { id, sourceID, sourceName, tier, title, summary, url, published, meta };
constexpr std::array<std::string_view, 9> keys{"id",      "sourceID", "sourceName", "tier", "title",
                                               "summary", "url",      "published",  "meta"};
} // namespace Item

namespace Line {
enum Key : std::size_t { label, points };
constexpr std::array<std::string_view, 2> keys{"label", "points"};
} // namespace Line

namespace Breakdown {
enum Key : std::size_t {
    lines,
    subtotal,
    confirmationMultiplier,
    geoMultiplier,
    floors,
    caps,
    total,
    severity,
    whyLine
};
constexpr std::array<std::string_view, 9> keys{
    "lines",    "subtotal", "confirmationMultiplier", "geoMultiplier", "floors", "caps", "total",
    "severity", "whyLine"};
} // namespace Breakdown

namespace Event {
enum Key : std::size_t {
    id,
    headline,
    summary,
    url,
    sources,
    firstSeen,
    lastUpdated,
    raisedAt,
    country,
    confirmation,
    breakdown,
    dismissed,
    dismissedAt,
    lastReminderAt,
    notified,
    notifiedSeverity,
    snoozedUntil,
    seenScore,
    heldBack,
    notifiedAt
};
constexpr std::array<std::string_view, 20> keys{
    "id",           "headline",       "summary",     "url",
    "sources",      "firstSeen",      "lastUpdated", "raisedAt",
    "country",      "confirmation",   "breakdown",   "dismissed",
    "dismissedAt",  "lastReminderAt", "notified",    "notifiedSeverity",
    "snoozedUntil", "seenScore",      "heldBack",    "notifiedAt"};
// The other twelve incident keys are required.
constexpr std::uint32_t optionalKeys = bit(country) | bit(dismissedAt) | bit(lastReminderAt) |
                                       bit(notifiedSeverity) | bit(snoozedUntil) | bit(seenScore) |
                                       bit(heldBack) | bit(notifiedAt);
} // namespace Event

namespace Score {
enum Key : std::size_t { breakdown, sourceCount };
constexpr std::array<std::string_view, 2> keys{"breakdown", "sourceCount"};
} // namespace Score

ScoreLine scoreLine(od::value value) {
    ScoreLine line;
    readFields(
        value, Line::keys, 0, "a score line",
        [&](std::size_t i, od::value member) {
            // With only two keys, any index that is not label is points.
            if (i == Line::label) {
                line.label = asString(member, Line::keys[i]);
            } else {
                line.points = asNumber(member, Line::keys[i]);
            }
        },
        missingKey);
    return line;
}

ScoreBreakdown breakdownOf(od::value value) {
    using namespace Breakdown;
    ScoreBreakdown breakdown;
    const auto read = [&](std::size_t i, od::value member) {
        switch (Key(i)) {
        case lines:
            // Errors read like lines[0]: missing key "points".
            breakdown.lines = listOf<ScoreLine>(member, keys[i], scoreLine);
            break;
        case subtotal:
            breakdown.subtotal = asNumber(member, keys[i]);
            break;
        case confirmationMultiplier:
            breakdown.confirmationMultiplier = asNumber(member, keys[i]);
            break;
        case geoMultiplier:
            breakdown.geoMultiplier = asNumber(member, keys[i]);
            break;
        case floors:
            breakdown.floors = asStringList(member, keys[i]);
            break;
        case caps:
            breakdown.caps = asStringList(member, keys[i]);
            break;
        case total:
            breakdown.total = asNumber(member, keys[i]);
            break;
        case severity:
            breakdown.severity = asSeverity(member, keys[i]);
            break;
        case whyLine:
            breakdown.whyLine = asString(member, keys[i]);
            break;
        }
    };
    // Every breakdown key is required, since the mask is 0.
    readFields(value, keys, 0, "a score breakdown", read, missingKey);
    return breakdown;
}

SeenScore seenScoreOf(od::value value) {
    SeenScore seen;
    const auto read = [&](std::size_t i, od::value member) {
        if (i == Score::breakdown) {
            seen.breakdown = breakdownOf(member);
        } else {
            // sourceCount is read as a JSON number and passed through SeenScore::countFrom, not
            // read as an integer.
            seen.sourceCount = SeenScore::countFrom(asNumber(member, Score::keys[i]));
        }
    };
    readFields(value, Score::keys, 0, "a seen score", read, missingKey);
    return seen;
}

// A record inside a record: its errors name the key it stands under.
template <typename Read>
auto nested(std::string_view key, Read read) -> decltype(read()) {
    // Only DecodeError is caught and rethrown with the key as prefix, e.g. breakdown: missing key
    // "total"; BrokenJson passes through unchanged.
    try {
        return read();
    } catch (const DecodeError& error) {
        fail(std::string(key) + ": " + error.what());
    }
}

template <typename Enumeration, typename FromName>
Enumeration enumeration(od::value value, std::string_view key, FromName fromName) {
    // Enumerations are stored by name; a name fromName does not know fails with the text quoted in
    // the message.
    const std::string_view text = asString(value, key);
    const auto parsed = fromName(text);
    if (!parsed) {
        fail(quoted(key) + " has an unknown value: " + std::string(text));
    }
    return *parsed;
}

} // namespace

RawItem rawItem(od::value value) {
    using namespace Item;
    RawItem item;
    // Every raw item key is required.
    const auto read = [&](std::size_t i, od::value member) {
        switch (Key(i)) {
        case id:
            item.id = asString(member, keys[i]);
            break;
        case sourceID:
            item.sourceID = asString(member, keys[i]);
            break;
        case sourceName:
            item.sourceName = asString(member, keys[i]);
            break;
        case tier:
            item.tier = enumeration<SourceTier>(member, keys[i], SourceTierInfo::fromName);
            break;
        case title:
            item.title = asString(member, keys[i]);
            break;
        case summary:
            item.summary = asString(member, keys[i]);
            break;
        case url:
            item.url = asString(member, keys[i]);
            break;
        case published:
            item.published = asTime(member, keys[i]);
            break;
        case meta:
            item.meta = metaOf(member);
            break;
        }
    };
    readFields(value, keys, 0, "a raw item", read, missingKey);
    // Reached only when readFields threw nothing, so deriveFacts sees a fully read item.
    item.deriveFacts();
    return item;
}

CyberEvent event(od::value value) {
    using namespace Event;
    CyberEvent event;
    const auto read = [&](std::size_t i, od::value member) {
        switch (Key(i)) {
        case id:
            event.id = asString(member, keys[i]);
            break;
        case headline:
            event.headline = asString(member, keys[i]);
            break;
        case summary:
            event.summary = asString(member, keys[i]);
            break;
        case url:
            event.url = asString(member, keys[i]);
            break;
        case sources:
            // Source errors carry their index, e.g. sources[1]: "tier" has an unknown value: x.
            event.sources = listOf<RawItem>(member, keys[i], rawItem);
            break;
        case firstSeen:
            event.firstSeen = asTime(member, keys[i]);
            break;
        case lastUpdated:
            event.lastUpdated = asTime(member, keys[i]);
            break;
        case raisedAt:
            event.raisedAt = asTime(member, keys[i]);
            break;
        case country:
            event.country = std::string(asString(member, keys[i]));
            break;
        case confirmation:
            event.confirmation =
                enumeration<Confirmation>(member, keys[i], ConfirmationInfo::fromName);
            break;
        case breakdown:
            // nested makes the breakdown's own errors read breakdown: ….
            event.breakdown = nested(keys[i], [&] { return breakdownOf(member); });
            break;
        case dismissed:
            event.dismissed = asBoolean(member, keys[i]);
            break;
        case dismissedAt:
            event.dismissedAt = asTime(member, keys[i]);
            break;
        case lastReminderAt:
            event.lastReminderAt = asTime(member, keys[i]);
            break;
        case notified:
            event.notified = asBoolean(member, keys[i]);
            break;
        case notifiedSeverity:
            event.notifiedSeverity = asSeverity(member, keys[i]);
            break;
        case snoozedUntil:
            event.snoozedUntil = asTime(member, keys[i]);
            break;
        case seenScore:
            // As with the breakdown, seen score errors are prefixed with seenScore: .
            event.seenScore = nested(keys[i], [&] { return seenScoreOf(member); });
            break;
        case heldBack:
            event.heldBack = asBoolean(member, keys[i]);
            break;
        case notifiedAt:
            event.notifiedAt = asTime(member, keys[i]);
            break;
        }
    };
    // RecordJson looks the breakdown up inside its prefix, so its absence carries it too.
    const auto missing = [](std::string_view key) {
        // A missing breakdown reads breakdown: missing key "breakdown".
        return (key == keys[breakdown] ? "breakdown: " : "") + missingKey(key);
    };
    const auto present = readFields(value, keys, optionalKeys, "an incident", read, missing);
    // A later null of a repeated key wins over an earlier value.
    if (!present[country]) {
        event.country.reset();
    }
    if (!present[dismissedAt]) {
        event.dismissedAt.reset();
    }
    if (!present[lastReminderAt]) {
        event.lastReminderAt.reset();
    }
    if (!present[notifiedSeverity]) {
        event.notifiedSeverity.reset();
    }
    if (!present[snoozedUntil]) {
        event.snoozedUntil.reset();
    }
    if (!present[seenScore]) {
        event.seenScore.reset();
    }
    if (!present[heldBack]) {
        // heldBack is a plain flag, so its absence means false rather than empty.
        event.heldBack = false;
    }
    if (!present[notifiedAt]) {
        event.notifiedAt.reset();
    }
    return event;
}

namespace Seen {
enum Key : std::size_t { id, firstSeen, lastSeen };
constexpr std::array<std::string_view, 3> keys{"id", "firstSeen", "lastSeen"};
} // namespace Seen

SeenItem seenItem(od::value value) {
    using namespace Seen;
    SeenItem seen;
    const auto read = [&](std::size_t i, od::value member) {
        switch (Key(i)) {
        case id:
            seen.id = asString(member, keys[i]);
            break;
        case firstSeen:
            seen.firstSeen = asTime(member, keys[i]);
            break;
        case lastSeen:
            seen.lastSeen = asTime(member, keys[i]);
            break;
        }
    };
    // All three keys are required, and their errors are reported in the order id, firstSeen,
    // lastSeen.
    readFields(value, keys, 0, "a seen item", read, missingKey);
    return seen;
}

namespace {

template <typename Value>
void validateValue(Value& value) {
    // Every kind of value is consumed fully so that On-Demand meets any syntax error inside it.
    // Object keys are unescaped to check their escapes.
    switch (get(value.type())) {
    case od::json_type::object:
        for (auto field : get(value.get_object())) {
            get(field.unescaped_key());
            validate(get(field.value()));
        }
        break;
    case od::json_type::array:
        for (auto element : get(value.get_array())) {
            validate(get(std::move(element)));
        }
        break;
    case od::json_type::string:
        get(value.get_string());
        break;
    // get_double parses integers too, so one call checks a number of any form.
    case od::json_type::number:
        get(value.get_double());
        break;
    case od::json_type::boolean:
        get(value.get_bool());
        break;
    case od::json_type::null:
        // type() reports null from the first character alone. When is_null then says false, the
        // literal is malformed, as in nulx, and simdjson's N_ATOM_ERROR is thrown.
        if (!get(value.is_null())) {
            throw BrokenJson(simdjson::error_message(simdjson::N_ATOM_ERROR));
        }
        break;
    }
}

} // namespace

void validate(od::value value) {
    validateValue(value);
}

void validate(od::document& document) {
    validateValue(document);
    // For a whole document, nothing but white space may follow the value.
    if (!atEnd(document)) {
        throw BrokenJson("text after the end of the document");
    }
}

bool atEnd(od::document& document) {
    const char* location = nullptr;
    // current_location gives OUT_OF_BOUNDS once every character has been consumed; location itself
    // is not used.
    return document.current_location().get(location) == simdjson::OUT_OF_BOUNDS;
}

} // namespace korvane::RecordReader
