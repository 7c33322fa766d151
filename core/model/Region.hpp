#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The fixed table of known countries, their world regions and the geographic weighting rule.
namespace Region {

struct Country {
    std::string name;
    std::string group; // "OCEANIA", "NA", "EU", "APAC", "MEA", "LATAM"
};

struct GeoWeight {
    std::optional<std::string> label;
    double multiplier = 1.0;

    bool operator==(const GeoWeight&) const = default;
};

const std::map<std::string, Country, std::less<>>& countries();
bool isKnown(std::string_view code);
// The table name of a code, or the code itself when it is unknown.
std::string name(std::string_view code);
// Every code, sorted by name.
const std::vector<std::string>& sortedCodes();
// "ASIA-PAC" for "OCEANIA" and "APAC", else the group unchanged.
std::string neighbourhood(std::string_view group);
GeoWeight multiplier(const std::optional<std::string>& victimCountry, std::string_view home,
                     const std::vector<std::string>& alsoWatch);
// The default home country: the region of a locale ("pt_BR" or "en_GB.UTF-8" give "BR" and "GB")
// when it is a known country, else "AU". The front ends pass the user's locale.
std::string countryOfLocale(std::string_view localeID);

} // namespace Region

} // namespace korvane
