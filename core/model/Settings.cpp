/*
 * Maps each Settings member to its JSON key through one static table, and uses that table both to
 * read a JSON object into settings and to write settings back out. Reading starts from a copy of
 * the caller's defaults and visits each row's member pointer with a reader that checks the JSON
 * type for that member type. A value that does not fit leaves the default in place and, when a
 * list is given, records the key and the reason. Writing visits the same pointers with a writer
 * and leaves out optional rows that equal a default-constructed Settings. Appearance travels as
 * its name in both directions.
 */
#include "model/Settings.hpp"

#include "model/QuietHours.hpp"

#include <algorithm>
#include <limits>

namespace korvane {

namespace AppearanceInfo {

std::string_view name(Settings::Appearance appearance) {
    switch (appearance) {
    case Settings::Appearance::system:
        return "system";
    case Settings::Appearance::light:
        return "light";
    case Settings::Appearance::dark:
        return "dark";
    }
    // Reached only for a value outside the three enumerators, such as one cast from an integer; it
    // then reads as the default appearance.
    return "system";
}

// Compares with name() itself, so every written name reads back, and the match is exact and
// case-sensitive: "Dark" gives absent.
std::optional<Settings::Appearance> fromName(std::string_view name) {
    for (const auto appearance : allCases) {
        if (AppearanceInfo::name(appearance) == name) {
            return appearance;
        }
    }
    return std::nullopt;
}

} // namespace AppearanceInfo

namespace SettingFields {

const std::array<Field, count>& all() {
    using K = Kind;
    // Built once, on the first call; this row order is the order in which fromJson reads and
    // toJson visits the fields. The optional rows take the range {0, 0, 1}, which only
    // Kind::minutes rows use.
    static const std::array<Field, count> fields{{
        {"homeCountry", K::country, &Settings::homeCountry},
        {"alsoWatch", K::countryList, &Settings::alsoWatch},
        {"startAtLogin", K::flag, &Settings::startAtLogin},
        {"criticalReminderMinutes", K::minutes, &Settings::criticalReminderMinutes,
         reminderMinutes},
        {"scanIntervalMinutes", K::minutes, &Settings::scanIntervalMinutes, scanMinutes},
        {"notifyHigh", K::flag, &Settings::notifyHigh},
        {"disabledSourceIDs", K::idList, &Settings::disabledSourceIDs},
        {"extraFeeds", K::feedList, &Settings::extraFeeds},
        {"onboarded", K::flag, &Settings::onboarded},
        {"soundOnCritical", K::flag, &Settings::soundOnCritical},
        {"appearance", K::appearance, &Settings::appearance},
        {"symbolicIcon", K::flag, &Settings::symbolicIcon},
        {"watchTerms", K::termList, &Settings::watchTerms, {0, 0, 1}, true},
        {"quietHours", K::flag, &Settings::quietHours, {0, 0, 1}, true},
        {"quietHoursStart", K::timeOfDay, &Settings::quietHoursStart, {0, 0, 1}, true},
        {"quietHoursEnd", K::timeOfDay, &Settings::quietHoursEnd, {0, 0, 1}, true},
        {"soundInQuietHours", K::flag, &Settings::soundInQuietHours, {0, 0, 1}, true},
    }};
    return fields;
}

// A linear scan for an exact key, so "QuietHours" gives nullptr. The pointer is into the static
// table and stays valid for the whole program.
const Field* find(std::string_view name) {
    const auto& fields = all();
    const auto found = std::find_if(fields.begin(), fields.end(),
                                    [&](const Field& field) { return field.name == name; });
    return found == fields.end() ? nullptr : &*found;
}

} // namespace SettingFields

namespace {

// One JSON value into its field; DecodeError says why it does not fit. Integers must fit in 64
// bits with a sign: nlohmann reads 18446744073709551615 as unsigned, which would wrap to -1.
struct JsonReader {
    Settings& settings;
    const Json& value;
    std::string_view key;

    void operator()(bool Settings::*member) const {
        settings.*member = JsonRead::asBoolean(value, key);
    }
    // No MinuteRange is applied here; any 64-bit signed integer is stored, so a stored 3 stays 3.
    void operator()(long long Settings::*member) const {
        if (!value.is_number_integer()) {
            throw DecodeError("\"" + std::string(key) + "\" must be an integer");
        }
        // Only non-negative integers can be unsigned, and only those above the signed maximum are
        // refused: 9223372036854775807 is stored, 18446744073709551615 is refused, and -5 never
        // reaches this test.
        if (value.is_number_unsigned() &&
            value.get<unsigned long long>() >
                static_cast<unsigned long long>(std::numeric_limits<long long>::max())) {
            throw DecodeError("\"" + std::string(key) + "\" is out of range");
        }
        settings.*member = value.get<long long>();
    }
    void operator()(std::string Settings::*member) const {
        settings.*member = JsonRead::asString(value, key);
    }
    void operator()(std::vector<std::string> Settings::*member) const {
        settings.*member = JsonRead::asStringList(value, key);
    }
    void operator()(Settings::Appearance Settings::*member) const {
        // Read as a string first, then by its exact name; any other word is refused with the three
        // accepted names.
        const auto appearance = AppearanceInfo::fromName(JsonRead::asString(value, key));
        if (!appearance) {
            throw DecodeError("\"" + std::string(key) +
                              "\" must be \"system\", \"light\" or \"dark\"");
        }
        settings.*member = *appearance;
    }
};

struct JsonWriter {
    const Settings& settings;

    // Covers flags, minutes, strings and lists by building the Json straight from the member; for
    // Appearance, the non-template overload below is the better match, so it is written as its
    // name.
    template <typename T>
    Json operator()(T Settings::*member) const {
        return Json(settings.*member);
    }
    Json operator()(Settings::Appearance Settings::*member) const {
        return Json(AppearanceInfo::name(settings.*member));
    }
};

} // namespace

Settings Settings::fromJson(const Json& json, const Settings& defaults,
                            std::vector<SettingsProblem>* refused) {
    // Runs before any field is touched, so a non-object throws without a partial result.
    JsonRead::object(json, "settings");
    Settings settings = defaults;
    for (const auto& field : SettingFields::all()) {
        // nullptr covers both an absent and a null key, so the default stays.
        const Json* value = JsonRead::optionalField(json, field.name);
        if (value == nullptr) {
            continue;
        }
        try {
            // The member is a plain std::string, so without this check the reader would take any
            // string; a value TimeOfDay::minutes rejects is refused here instead.
            if (field.kind == SettingFields::Kind::timeOfDay &&
                !(value->is_string() && TimeOfDay::minutes(value->get_ref<const std::string&>()))) {
                throw DecodeError("\"" + std::string(field.name) + "\" must be a time \"HH:MM\"");
            }
            // Dispatches on the member pointer type the row holds, which picks the matching
            // JsonReader overload.
            std::visit(JsonReader{settings, *value, field.name}, field.member);
        } catch (const DecodeError& error) {
            if (refused != nullptr) {
                refused->push_back({std::string(field.name), error.what()});
            }
        }
    }
    return settings;
}

Settings Settings::fromJson(const Json& json) {
    // No refused list is passed, so unusable values fall back to the defaults without any report.
    return fromJson(json, Settings());
}

Json Settings::toJson() const {
    // Compared against Settings(), not against the defaults fromJson was given. Of the 17 rows,
    // the 12 that are not optional are always written.
    static const Settings defaults;
    Json json = Json::object();
    for (const auto& field : SettingFields::all()) {
        Json value = std::visit(JsonWriter{*this}, field.member);
        // Compared as Json values: a quietHoursStart of "22:00" is left out, while "23:00" is
        // written.
        if (field.optional && value == std::visit(JsonWriter{defaults}, field.member)) {
            continue;
        }
        json[std::string(field.name)] = std::move(value);
    }
    return json;
}

} // namespace korvane
