#pragma once

#include "model/Enums.hpp"
#include "model/JsonRead.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// The scoring rule set read from rules.json: every weight, threshold, term list and floor.
struct Rules {
    struct Thresholds {
        double medium = 0;
        double high = 0;
        double critical = 0;
    };
    struct EventType {
        std::string id;
        std::string label;
        double base = 0;
        std::optional<std::vector<std::string>> any;
        std::optional<std::vector<std::vector<std::string>>> all;
    };
    struct Tier {
        double min = 0;
        double points = 0;
    };
    struct SensitiveType {
        std::string id;
        std::vector<std::string> terms;
    };
    struct Sensitive {
        double pointsEach = 0;
        double cap = 0;
        std::vector<SensitiveType> types;
    };
    struct Scale {
        std::vector<Tier> records;
        std::vector<std::string> millionsPhrases;
        double millionsPoints = 0;
        std::vector<Tier> exposedDevices;
        Sensitive sensitiveData;
    };
    struct Reach {
        std::string id;
        std::string label;
        double points = 0;
        std::vector<std::string> terms;
    };
    struct Exploit {
        double kev = 0;
        double unauthRCE = 0;
        double noInteraction = 0;
        double publicPoC = 0;
        double epss = 0;
        double epssThreshold = 0;
        std::vector<std::string> unauthRCETerms;
        std::vector<std::string> noInteractionTerms;
        std::vector<std::string> pocTerms;
    };
    struct ConfirmationRules {
        double officialOrCorroborated = 1;
        double singleReputable = 1;
        double claimed = 1;
        double social = 1;
        std::vector<std::string> hedgeTerms;
    };
    struct Noise {
        std::vector<std::string> dropTitleTerms;
        std::vector<std::string> researchCapTerms;
        double maxAgeHours = 0;
    };
    struct Floor {
        std::string id;
        std::string label;
        std::string floor; // "low", "medium", "high", "critical"; anything else acts as "high"
        std::optional<std::vector<std::string>> sector;
        std::optional<std::vector<std::string>> typesAny;
        std::optional<std::vector<std::string>> productAny;
        std::optional<bool> requireHome;
        std::optional<std::vector<std::string>> criticalIf;
    };

    Thresholds thresholds;
    std::vector<EventType> eventTypes; // priority order for ties
    Scale scale;
    std::map<std::string, double, std::less<>> sector;
    std::vector<Reach> productReach;
    Exploit exploit;
    ConfirmationRules confirmation;
    Noise noise;
    std::vector<Floor> floors;    // applied in this order
    std::vector<Tier> cvssPoints; // read and kept; nothing uses it

    // Strict decoding of the whole schema; throws DecodeError naming the problem.
    static Rules fromJson(const Json& json);
    // rules.json from the bundle's config folder; FatalError with the fixed message on any failure:
    // "unable to find bundle named Korvane_KorvaneCore" when the bundle is not a folder, else
    // "Korvane: rules.json missing or invalid in resource bundle".
    static Rules loadBundled(const std::filesystem::path& bundle);

    Severity severity(double score) const;
    double minScore(Severity severity) const;
    // The sector weight of an entity category; 0 when the category is not in the map.
    double sectorWeight(std::string_view category) const;
};

} // namespace korvane
