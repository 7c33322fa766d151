/*
 * Holds a fixed table of country codes with names and world groups, built once on first use, and
 * answers lookups, a name-sorted code list and the geographic multiplier for an incident's victim
 * country. multiplier checks the home country, then the watched countries, then whether the victim
 * shares a neighbourhood with either; neighbourhood merges OCEANIA and APAC. countryOfLocale picks
 * the default home country from an ICU locale.
 */
#include "model/Region.hpp"

#include "text/LocaleID.hpp"

#include <algorithm>
#include <cstring>
#include <unicode/locid.h>

namespace korvane::Region {

const std::map<std::string, Country, std::less<>>& countries() {
    // The function-local static is built on the first call, and C++ makes that initialisation
    // thread-safe; later calls return the same map.
    static const std::map<std::string, Country, std::less<>> table = [] {
        const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>
            groups = {
                {"OCEANIA", {{"AU", "Australia"}, {"NZ", "New Zealand"}}},
                {"NA", {{"US", "United States"}, {"CA", "Canada"}, {"MX", "Mexico"}}},
                {"EU",
                 {{"GB", "United Kingdom"},
                  {"IE", "Ireland"},
                  {"DE", "Germany"},
                  {"FR", "France"},
                  {"NL", "Netherlands"},
                  {"ES", "Spain"},
                  {"IT", "Italy"},
                  {"SE", "Sweden"},
                  {"CH", "Switzerland"},
                  {"PL", "Poland"},
                  {"NO", "Norway"},
                  {"DK", "Denmark"},
                  {"FI", "Finland"},
                  {"BE", "Belgium"},
                  {"AT", "Austria"},
                  {"PT", "Portugal"},
                  {"UA", "Ukraine"},
                  {"RU", "Russia"}}},
                {"APAC",
                 {{"JP", "Japan"},
                  {"KR", "South Korea"},
                  {"CN", "China"},
                  {"IN", "India"},
                  {"SG", "Singapore"},
                  {"HK", "Hong Kong"},
                  {"ID", "Indonesia"},
                  {"MY", "Malaysia"},
                  {"TH", "Thailand"},
                  {"PH", "Philippines"},
                  {"VN", "Vietnam"},
                  {"TW", "Taiwan"}}},
                {"MEA",
                 {{"AE", "United Arab Emirates"},
                  {"SA", "Saudi Arabia"},
                  {"IL", "Israel"},
                  {"ZA", "South Africa"},
                  {"NG", "Nigeria"},
                  {"EG", "Egypt"},
                  {"TR", "Turkey"}}},
                {"LATAM",
                 {{"BR", "Brazil"}, {"AR", "Argentina"}, {"CL", "Chile"}, {"CO", "Colombia"}}},
            };
        std::map<std::string, Country, std::less<>> result;
        for (const auto& [group, members] : groups) {
            for (const auto& [code, countryName] : members) {
                // Codes are keys, so each code keeps the first group it is listed under.
                result.emplace(code, Country{countryName, group});
            }
        }
        return result;
    }();
    return table;
}

bool isKnown(std::string_view code) {
    return countries().find(code) != countries().end();
}

std::string name(std::string_view code) {
    const auto it = countries().find(code);
    // An unknown code is returned as given, so callers always have something to show.
    return it == countries().end() ? std::string(code) : it->second.name;
}

const std::vector<std::string>& sortedCodes() {
    static const std::vector<std::string> codes = [] {
        std::vector<std::string> result;
        for (const auto& entry : countries()) {
            result.push_back(entry.first);
        }
        // Codes come from the map in code order and are reordered by display name, so "DE"
        // (Germany) comes before "CH" (Switzerland).
        std::stable_sort(result.begin(), result.end(), [](const auto& a, const auto& b) {
            return countries().at(a).name < countries().at(b).name;
        });
        return result;
    }();
    return codes;
}

std::string neighbourhood(std::string_view group) {
    if (group == "OCEANIA" || group == "APAC") {
        return "ASIA-PAC";
    }
    return std::string(group);
}

GeoWeight multiplier(const std::optional<std::string>& victimCountry, std::string_view home,
                     const std::vector<std::string>& alsoWatch) {
    // No victim country means no weighting: the default label is empty and the multiplier 1.0.
    if (!victimCountry) {
        return {};
    }
    const std::string& victim = *victimCountry;
    if (victim == home) {
        return {"home country", 1.4};
    }
    // A watched country gets the same multiplier as home, only under another label.
    if (std::find(alsoWatch.begin(), alsoWatch.end(), victim) != alsoWatch.end()) {
        return {"watched country", 1.4};
    }
    const auto victimEntry = countries().find(victim);
    // An unknown victim code cannot be placed in a region, so it gets no weight.
    if (victimEntry == countries().end()) {
        return {};
    }
    const std::string victimHood = neighbourhood(victimEntry->second.group);
    auto sameHood = [&](std::string_view code) {
        const auto entry = countries().find(code);
        return entry != countries().end() && neighbourhood(entry->second.group) == victimHood;
    };
    // Example: victim "NZ" with home "JP": OCEANIA and APAC both map to ASIA-PAC, so the result is
    // the same-region weight. Unknown home or watched codes never match.
    if (sameHood(home) || std::any_of(alsoWatch.begin(), alsoWatch.end(), sameHood)) {
        return {"same region", 1.15};
    }
    return {};
}

std::string countryOfLocale(std::string_view localeID) {
    const icu::Locale locale(LocaleID::toIcu(localeID).c_str());
    // ICU reads the C/POSIX locale as en_US_POSIX; that says nothing about where the user is.
    if (std::strcmp(locale.getVariant(), "POSIX") == 0) {
        return "AU";
    }
    // A region missing from the table, or none at all as in "en", falls back to "AU".
    const std::string region = locale.getCountry();
    return isKnown(region) ? region : "AU";
}

} // namespace korvane::Region
