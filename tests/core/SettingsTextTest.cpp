#include "present/SettingsText.hpp"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

// The value printed after parsing text, or the error.
std::string set(const std::string& key, const std::string& text) {
    Settings settings;
    const SettingFields::Field* field = SettingFields::find(key);
    if (field == nullptr) {
        return "no such key";
    }
    try {
        SettingsText::parse(settings, *field, text);
    } catch (const SettingsText::BadValue& error) {
        return error.what();
    }
    return SettingsText::print(settings, *field);
}

} // namespace

TEST(SettingsTextTest, valuesAreCheckedAsTheSettingsWindowChecksThem) {
    struct Case {
        const char* key;
        const char* text;
        const char* result;
    };
    const Case cases[] = {
        {"scanIntervalMinutes", "5", "5"},
        {"scanIntervalMinutes", "240", "240"},
        {"scanIntervalMinutes", "-5",
         "scanIntervalMinutes takes 5 to 240 minutes in steps of 5, not \"-5\""},
        {"scanIntervalMinutes", "0",
         "scanIntervalMinutes takes 5 to 240 minutes in steps of 5, not \"0\""},
        {"scanIntervalMinutes", "100000",
         "scanIntervalMinutes takes 5 to 240 minutes in steps of 5, not \"100000\""},
        {"scanIntervalMinutes", "7",
         "scanIntervalMinutes takes 5 to 240 minutes in steps of 5, not \"7\""},
        {"scanIntervalMinutes", "99999999999999999999",
         "scanIntervalMinutes takes a whole number of minutes, not \"99999999999999999999\""},
        {"criticalReminderMinutes", "720", "720"},
        {"criticalReminderMinutes", "725",
         "criticalReminderMinutes takes 5 to 720 minutes in steps of 5, not \"725\""},
        {"alsoWatch", " FR, DE,,", "FR,DE"},
        {"alsoWatch", "", ""},
        {"homeCountry", "XX",
         "homeCountry: unknown country code \"XX\" (use a two-letter code such as AU or GB)"},
        {"extraFeeds", "https://a.example/f, http://b.example/r",
         "https://a.example/f,http://b.example/r"},
        {"extraFeeds", "https://a.example/f,ftp://b.example/r",
         "extraFeeds: not an http or https feed address: \"ftp://b.example/r\""},
        {"disabledSourceIDs", "hibp,cisa-kev", "hibp,cisa-kev"},
        {"onboarded", "true", "true"},
        {"onboarded", "TRUE", "onboarded takes true or false, not \"TRUE\""},
        {"appearance", "light", "light"},
        {"appearance", "Dark", "appearance takes system, light or dark, not \"Dark\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(set(c.key, c.text), c.result) << c.key << " " << c.text;
    }
}

TEST(SettingsTextTest, everyPrintedValueParsesBackToItself) {
    Settings settings;
    settings.alsoWatch = {"GB", "NZ"};
    settings.extraFeeds = {"https://feeds.example/a.xml"};
    settings.disabledSourceIDs = {"hibp"};
    settings.appearance = Settings::Appearance::dark;
    settings.scanIntervalMinutes = 30;
    Settings parsed;
    for (const auto& field : SettingFields::all()) {
        SettingsText::parse(parsed, field, SettingsText::print(settings, field));
    }
    EXPECT_EQ(parsed, settings);
}

TEST(SettingsTextTest, theReportSaysWhichKeyWasRefusedWhyAndWhereTheFileIs) {
    SettingsIO::Report report;
    report.problems = {{"scanIntervalMinutes", "\"scanIntervalMinutes\" must be an integer"},
                       {"alsoWatch", "\"alsoWatch\" must be an array of strings"}};
    report.keptAs = "/data/settings.json.unreadable-20260301T081500Z";
    EXPECT_EQ(SettingsText::reportLines(report),
              (std::vector<std::string>{
                  "settings.json: \"scanIntervalMinutes\" must be an integer, so its default is "
                  "used.",
                  "settings.json: \"alsoWatch\" must be an array of strings, so its default is "
                  "used.",
                  "The file as it was is kept beside it as "
                  "settings.json.unreadable-20260301T081500Z."}));
    EXPECT_EQ(SettingsText::reportLines({{{"", "it is not valid JSON"}}, std::nullopt}),
              std::vector<std::string>{
                  "settings.json cannot be read (it is not valid JSON), so the default settings "
                  "are used."});
    EXPECT_TRUE(SettingsText::reportLines({}).empty());
}
