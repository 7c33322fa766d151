#include "model/Settings.hpp"

#include "model/Region.hpp"

namespace korvane {

Settings::Settings()
    : homeCountry(Region::systemCountry()) {}

std::string_view Settings::keyName(Key key) {
    switch (key) {
    case Key::homeCountry:
        return "homeCountry";
    case Key::alsoWatch:
        return "alsoWatch";
    case Key::startAtLogin:
        return "startAtLogin";
    case Key::criticalReminderMinutes:
        return "criticalReminderMinutes";
    case Key::scanIntervalMinutes:
        return "scanIntervalMinutes";
    case Key::notifyHigh:
        return "notifyHigh";
    case Key::disabledSourceIDs:
        return "disabledSourceIDs";
    case Key::extraFeeds:
        return "extraFeeds";
    case Key::onboarded:
        return "onboarded";
    case Key::soundOnCritical:
        return "soundOnCritical";
    case Key::appearance:
        return "appearance";
    }
    return "";
}

namespace {

long long integerValue(const Json& value, std::string_view key) {
    if (!value.is_number_integer()) {
        throw DecodeError("\"" + std::string(key) + "\" must be an integer");
    }
    return value.get<long long>();
}

} // namespace

Settings Settings::fromJson(const Json& json) {
    JsonRead::object(json, "settings");
    Settings settings;
    for (Key key : allKeys) {
        const std::string_view name = keyName(key);
        const Json* value = JsonRead::optionalField(json, name);
        if (value == nullptr) {
            continue;
        }
        switch (key) {
        case Key::homeCountry:
            settings.homeCountry = JsonRead::asString(*value, name);
            break;
        case Key::alsoWatch:
            settings.alsoWatch = JsonRead::asStringList(*value, name);
            break;
        case Key::startAtLogin:
            settings.startAtLogin = JsonRead::asBoolean(*value, name);
            break;
        case Key::criticalReminderMinutes:
            settings.criticalReminderMinutes = integerValue(*value, name);
            break;
        case Key::scanIntervalMinutes:
            settings.scanIntervalMinutes = integerValue(*value, name);
            break;
        case Key::notifyHigh:
            settings.notifyHigh = JsonRead::asBoolean(*value, name);
            break;
        case Key::disabledSourceIDs:
            settings.disabledSourceIDs = JsonRead::asStringList(*value, name);
            break;
        case Key::extraFeeds:
            settings.extraFeeds = JsonRead::asStringList(*value, name);
            break;
        case Key::onboarded:
            settings.onboarded = JsonRead::asBoolean(*value, name);
            break;
        case Key::soundOnCritical:
            settings.soundOnCritical = JsonRead::asBoolean(*value, name);
            break;
        case Key::appearance:
            settings.appearance = JsonRead::asString(*value, name);
            break;
        }
    }
    return settings;
}

Json Settings::toJson() const {
    return Json{{"homeCountry", homeCountry},
                {"alsoWatch", alsoWatch},
                {"startAtLogin", startAtLogin},
                {"criticalReminderMinutes", criticalReminderMinutes},
                {"scanIntervalMinutes", scanIntervalMinutes},
                {"notifyHigh", notifyHigh},
                {"disabledSourceIDs", disabledSourceIDs},
                {"extraFeeds", extraFeeds},
                {"onboarded", onboarded},
                {"soundOnCritical", soundOnCritical},
                {"appearance", appearance}};
}

} // namespace korvane
