#pragma once

#include "model/JsonRead.hpp"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The user's preferences. Settings() gives the defaults, the home country from the system locale.
struct Settings {
    std::string homeCountry;
    std::vector<std::string> alsoWatch;
    bool startAtLogin = true;
    long long criticalReminderMinutes = 60;
    long long scanIntervalMinutes = 15;
    bool notifyHigh = true;
    std::vector<std::string> disabledSourceIDs;
    std::vector<std::string> extraFeeds;
    bool onboarded = false;
    bool soundOnCritical = true;
    std::string appearance = "system";

    Settings();

    enum class Key {
        homeCountry,
        alsoWatch,
        startAtLogin,
        criticalReminderMinutes,
        scanIntervalMinutes,
        notifyHigh,
        disabledSourceIDs,
        extraFeeds,
        onboarded,
        soundOnCritical,
        appearance,
    };
    static constexpr std::array<Key, 11> allKeys{
        Key::homeCountry,         Key::alsoWatch,
        Key::startAtLogin,        Key::criticalReminderMinutes,
        Key::scanIntervalMinutes, Key::notifyHigh,
        Key::disabledSourceIDs,   Key::extraFeeds,
        Key::onboarded,           Key::soundOnCritical,
        Key::appearance};
    static std::string_view keyName(Key key);

    // Tolerant reading: absent or null keys keep their defaults, unknown keys are ignored, and a
    // key of the wrong JSON type throws DecodeError.
    static Settings fromJson(const Json& json);
    // All eleven keys.
    Json toJson() const;

    bool operator==(const Settings&) const = default;
};

} // namespace korvane
