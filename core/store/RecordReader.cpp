#include "store/RecordReader.hpp"

#include "model/JsonRead.hpp"

#include <array>
#include <cstdint>

namespace korvane::RecordReader {

namespace {

using simdjson::dom::element;

[[noreturn]] void fail(std::string message) {
    throw DecodeError(std::move(message));
}

std::string quoted(std::string_view key) {
    return "\"" + std::string(key) + "\"";
}

std::string_view asString(element value, std::string_view key) {
    std::string_view text;
    if (value.get(text) != simdjson::SUCCESS) {
        fail(quoted(key) + " must be a string");
    }
    return text;
}

double asNumber(element value, std::string_view key) {
    double number = 0;
    if (value.get(number) != simdjson::SUCCESS) {
        fail(quoted(key) + " must be a number");
    }
    return number;
}

bool asBoolean(element value, std::string_view key) {
    bool flag = false;
    if (value.get(flag) != simdjson::SUCCESS) {
        fail(quoted(key) + " must be a boolean");
    }
    return flag;
}

std::vector<std::string> asStringList(element value, std::string_view key) {
    simdjson::dom::array array;
    if (value.get(array) != simdjson::SUCCESS) {
        fail(quoted(key) + " must be an array of strings");
    }
    std::vector<std::string> list;
    list.reserve(array.size());
    for (const element item : array) {
        std::string_view text;
        if (item.get(text) != simdjson::SUCCESS) {
            fail(quoted(key) + " must be an array of strings");
        }
        list.emplace_back(text);
    }
    return list;
}

TimePoint asTime(element value, std::string_view key) {
    const std::string_view text = asString(value, key);
    const auto time = IsoDate::parse(text);
    if (!time) {
        fail(quoted(key) + " is not a date of the form 2026-03-01T08:15:00Z: " + std::string(text));
    }
    return *time;
}

Severity asSeverity(element value, std::string_view key) {
    std::int64_t raw = 0;
    // A number above the signed range is not one of the four either.
    if (value.type() == simdjson::dom::element_type::INT64 && value.get(raw) == simdjson::SUCCESS) {
        if (const auto severity = SeverityInfo::fromRaw(raw)) {
            return *severity;
        }
    }
    fail(quoted(key) + " must be an integer from 0 to 3");
}

// The fields of one object under the keys its record knows, found in one pass over the object,
// and read by the index of their key.
template <std::size_t N>
class Fields {
public:
    Fields(element value, const std::array<std::string_view, N>& keys, std::string_view what)
        : m_keys(keys) {
        simdjson::dom::object object;
        if (value.get(object) != simdjson::SUCCESS) {
            fail(std::string(what) + " must be a JSON object");
        }
        for (const auto field : object) {
            for (std::size_t i = 0; i < N; ++i) {
                if (field.key == keys[i]) {
                    m_values[i] = field.value;
                    m_present[i] = !field.value.is_null();
                    break;
                }
            }
        }
    }

    std::string_view key(std::size_t i) const { return m_keys[i]; }
    // Absent or null gives nullptr.
    const element* optional(std::size_t i) const { return m_present[i] ? &m_values[i] : nullptr; }
    element required(std::size_t i) const {
        if (!m_present[i]) {
            fail("missing key " + quoted(m_keys[i]));
        }
        return m_values[i];
    }

    std::string string(std::size_t i) const { return std::string(stringView(i)); }
    std::string_view stringView(std::size_t i) const { return asString(required(i), key(i)); }
    double number(std::size_t i) const { return asNumber(required(i), key(i)); }
    bool boolean(std::size_t i) const { return asBoolean(required(i), key(i)); }
    std::vector<std::string> stringList(std::size_t i) const {
        return asStringList(required(i), key(i));
    }
    TimePoint time(std::size_t i) const { return asTime(required(i), key(i)); }
    std::optional<TimePoint> optionalTime(std::size_t i) const {
        const element* value = optional(i);
        return value ? std::optional(asTime(*value, key(i))) : std::nullopt;
    }
    Severity severity(std::size_t i) const { return asSeverity(required(i), key(i)); }

private:
    const std::array<std::string_view, N>& m_keys;
    std::array<element, N> m_values{};
    std::array<bool, N> m_present{};
};

template <typename T, typename Decode>
std::vector<T> listOf(element value, std::string_view key, Decode decode) {
    simdjson::dom::array array;
    if (value.get(array) != simdjson::SUCCESS) {
        fail(quoted(key) + " must be an array");
    }
    std::vector<T> list;
    list.reserve(array.size());
    std::size_t index = 0;
    for (const element item : array) {
        try {
            list.push_back(decode(item));
        } catch (const DecodeError& error) {
            fail(std::string(key) + "[" + std::to_string(index) + "]: " + error.what());
        }
        ++index;
    }
    return list;
}

Meta metaOf(element value) {
    simdjson::dom::object object;
    if (value.get(object) != simdjson::SUCCESS) {
        fail("\"meta\" must be an object of strings");
    }
    Meta meta;
    for (const auto field : object) {
        std::string_view text;
        if (field.value.get(text) != simdjson::SUCCESS) {
            fail("\"meta\" must be an object of strings");
        }
        // Written in key order, so each goes at the end.
        const auto it = meta.emplace_hint(meta.end(), field.key, text);
        if (it->second != text) {
            it->second = text; // a repeated key
        }
    }
    return meta;
}

namespace Item {
enum Key : std::size_t {
    id,
    sourceID,
    sourceName,
    tier,
    title,
    summary,
    url,
    published,
    meta,
    count
};
constexpr std::array<std::string_view, count> keys{
    "id", "sourceID", "sourceName", "tier", "title", "summary", "url", "published", "meta"};
} // namespace Item

namespace Line {
enum Key : std::size_t { label, points, count };
constexpr std::array<std::string_view, count> keys{"label", "points"};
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
    whyLine,
    count
};
constexpr std::array<std::string_view, count> keys{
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
    count
};
constexpr std::array<std::string_view, count> keys{
    "id",          "headline",       "summary",     "url",
    "sources",     "firstSeen",      "lastUpdated", "raisedAt",
    "country",     "confirmation",   "breakdown",   "dismissed",
    "dismissedAt", "lastReminderAt", "notified",    "notifiedSeverity"};
} // namespace Event

ScoreLine scoreLine(element value) {
    const Fields fields(value, Line::keys, "a score line");
    return ScoreLine{fields.string(Line::label), fields.number(Line::points)};
}

ScoreBreakdown breakdownOf(element value) {
    using namespace Breakdown;
    const Fields fields(value, keys, "a score breakdown");
    ScoreBreakdown breakdown;
    breakdown.lines = listOf<ScoreLine>(fields.required(lines), fields.key(lines), scoreLine);
    breakdown.subtotal = fields.number(subtotal);
    breakdown.confirmationMultiplier = fields.number(confirmationMultiplier);
    breakdown.geoMultiplier = fields.number(geoMultiplier);
    breakdown.floors = fields.stringList(floors);
    breakdown.caps = fields.stringList(caps);
    breakdown.total = fields.number(total);
    breakdown.severity = fields.severity(severity);
    breakdown.whyLine = fields.string(whyLine);
    return breakdown;
}

} // namespace

RawItem rawItem(element value) {
    using namespace Item;
    const Fields fields(value, keys, "a raw item");
    RawItem item;
    item.id = fields.string(id);
    item.sourceID = fields.string(sourceID);
    item.sourceName = fields.string(sourceName);
    const std::string_view tierText = fields.stringView(tier);
    const auto parsedTier = SourceTierInfo::fromRaw(tierText);
    if (!parsedTier) {
        fail("\"tier\" has an unknown value: " + std::string(tierText));
    }
    item.tier = *parsedTier;
    item.title = fields.string(title);
    item.summary = fields.string(summary);
    item.url = fields.string(url);
    item.published = fields.time(published);
    item.meta = metaOf(fields.required(meta));
    return item;
}

CyberEvent event(element value) {
    using namespace Event;
    const Fields fields(value, keys, "an incident");
    CyberEvent event;
    event.id = fields.string(id);
    event.headline = fields.string(headline);
    event.summary = fields.string(summary);
    event.url = fields.string(url);
    event.sources = listOf<RawItem>(fields.required(sources), fields.key(sources), rawItem);
    event.firstSeen = fields.time(firstSeen);
    event.lastUpdated = fields.time(lastUpdated);
    event.raisedAt = fields.time(raisedAt);
    if (const element* countryValue = fields.optional(country)) {
        event.country = std::string(asString(*countryValue, fields.key(country)));
    }
    const std::string_view confirmationText = fields.stringView(confirmation);
    const auto parsedConfirmation = ConfirmationInfo::fromRaw(confirmationText);
    if (!parsedConfirmation) {
        fail("\"confirmation\" has an unknown value: " + std::string(confirmationText));
    }
    event.confirmation = *parsedConfirmation;
    // Inside the prefix, as RecordJson reports it, even when the key itself is missing.
    try {
        event.breakdown = breakdownOf(fields.required(breakdown));
    } catch (const DecodeError& error) {
        fail(std::string("breakdown: ") + error.what());
    }
    event.dismissed = fields.boolean(dismissed);
    event.dismissedAt = fields.optionalTime(dismissedAt);
    event.lastReminderAt = fields.optionalTime(lastReminderAt);
    event.notified = fields.boolean(notified);
    if (const element* severityValue = fields.optional(notifiedSeverity)) {
        event.notifiedSeverity = asSeverity(*severityValue, fields.key(notifiedSeverity));
    }
    return event;
}

} // namespace korvane::RecordReader
