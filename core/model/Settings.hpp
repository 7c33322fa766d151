#pragma once

#include "model/JsonRead.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace korvane {

struct SettingsProblem;

// The user's preferences. Settings() gives the defaults; the caller sets the default home country
// (the front ends take it from the user's locale), "AU" otherwise.
struct Settings {
    enum class Appearance { system, light, dark };

    std::string homeCountry = "AU";
    std::vector<std::string> alsoWatch;
    bool startAtLogin = true;
    long long criticalReminderMinutes = 60;
    long long scanIntervalMinutes = 15;
    bool notifyHigh = true;
    std::vector<std::string> disabledSourceIDs;
    std::vector<std::string> extraFeeds;
    bool onboarded = false;
    bool soundOnCritical = true;
    Appearance appearance = Appearance::system;
    // A monochrome tray icon for panels that expect one.
    bool symbolicIcon = false;
    // Words the user watches (a product, a supplier, a CVE id); empty by default.
    std::vector<std::string> watchTerms;
    // Local times "HH:MM"; quiet hours run from start to end, across midnight when end is earlier.
    bool quietHours = false;
    std::string quietHoursStart = "22:00";
    std::string quietHoursEnd = "07:00";
    bool soundInQuietHours = false;

    // Tolerant reading: every key that is present with a usable value is taken; an absent or null
    // key keeps its value from defaults, and so does a key with an unusable value, which is also
    // added to refused (when given). Unknown keys are ignored. Throws DecodeError only when json
    // is not an object.
    static Settings fromJson(const Json& json, const Settings& defaults,
                             std::vector<SettingsProblem>* refused = nullptr);
    // On top of Settings().
    static Settings fromJson(const Json& json);
    // Every key, except the optional ones left at their defaults.
    Json toJson() const;

    bool operator==(const Settings&) const = default;
};

// A setting that could not be read: key names it ("" for the whole file), reason says why.
struct SettingsProblem {
    std::string key;
    std::string reason;

    bool operator==(const SettingsProblem&) const = default;
};

// "system", "light", "dark".
namespace AppearanceInfo {
inline constexpr std::array<Settings::Appearance, 3> allCases{
    Settings::Appearance::system, Settings::Appearance::light, Settings::Appearance::dark};
std::string_view name(Settings::Appearance appearance);
// Exactly one of the three names, else absent.
std::optional<Settings::Appearance> fromName(std::string_view name);
} // namespace AppearanceInfo

// The minutes a stepper of the settings window offers: minimum to maximum in steps.
struct MinuteRange {
    long long minimum;
    long long maximum;
    long long step;

    bool contains(long long minutes) const {
        return minutes >= minimum && minutes <= maximum && (minutes - minimum) % step == 0;
    }
};

// The settings, each described once: its JSON key and field, what values it takes, and
// for the two intervals the range the settings window offers. The settings file and the command
// line both iterate this table.
namespace SettingFields {

enum class Kind {
    flag,
    minutes,
    country,
    countryList,
    idList,
    feedList,
    appearance,
    termList,
    timeOfDay
};

using Member = std::variant<bool Settings::*, long long Settings::*, std::string Settings::*,
                            std::vector<std::string> Settings::*, Settings::Appearance Settings::*>;

struct Field {
    std::string_view name;
    Kind kind;
    Member member;
    // Only for Kind::minutes.
    MinuteRange range{0, 0, 1};
    // Written to settings.json only when it differs from Settings(), so a file stays as it was
    // for a user who never sets it.
    bool optional = false;
};

inline constexpr MinuteRange reminderMinutes{5, 720, 5};
inline constexpr MinuteRange scanMinutes{5, 240, 5};

inline constexpr std::size_t count = 17;

// In the order of settings.json and `korvane settings`.
const std::array<Field, count>& all();
// The field of that JSON key, or nullptr.
const Field* find(std::string_view name);

} // namespace SettingFields

} // namespace korvane
