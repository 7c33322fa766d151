#pragma once

#include "model/Enums.hpp"
#include "model/JsonRead.hpp"
#include "model/SSVC.hpp"
#include "resources/Vocabulary.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// A rule file that lacks an event type of EventTypeID::withFixedRoles.
struct MissingEventTypeError : DecodeError {
    using DecodeError::DecodeError;
};

// The scoring rule set read from rules.json: every weight, threshold, term list, floor and word
// list. Strings with a meaning to the code are typed here, once, at load.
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
        // Negations and hedges ("not exploited"): where one occurs, the type's terms of that piece
        // of text do not count.
        std::optional<std::vector<std::string>> unless;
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
    // One token of a floor's criticalIf.
    struct Condition {
        enum class Kind {
            never, // a token nobody knows
            homeCountry,
            customerData,
            outage,
            ransomware,
            kevAndUnauthRCE,
            ransomwareAtHome,
            recordsAtLeast,
            kevUnconditional,
        };
        Kind kind = Kind::never;
        double minRecords = 0; // recordsAtLeast only

        // "home_country", "customer_data", "outage", "ransomware", "kev+unauthRCE",
        // "kev+unconditional", "ransomware+home_country", or "records>=" and a decimal number;
        // anything else never holds.
        static Condition parse(std::string_view token);
        bool operator==(const Condition&) const = default;
    };
    struct Floor {
        std::string id;
        std::string label;
        Severity floor = Severity::high;
        std::optional<std::vector<std::string>> sector;
        std::optional<std::vector<std::string>> typesAny;
        std::optional<std::vector<std::string>> productAny;
        std::optional<bool> requireHome;
        std::optional<std::vector<Condition>> criticalIf;
        std::optional<bool> requireKev;
    };
    // The level of a breach by its record count, at home and elsewhere.
    struct BreachRow {
        double min = 0;
        Severity elsewhere = Severity::low;
        Severity home = Severity::low;
        Severity homeConfirmed = Severity::low; // confirmed by an official source or two outlets
    };
    struct BreachScale {
        std::vector<BreachRow> rows; // empty: a breach's size sets no level
        BreachRow sensitive;         // a sensitive type found lifts a breach at least to this row
        std::vector<std::string> sensitiveTypes; // ids of scale.sensitiveData.types
    };
    // CISA's SSVC decision: the level each decision raises an incident to. Optional in the file;
    // without it, "Act" floors at Critical and "Attend" at High.
    struct SSVCFloors {
        std::map<SSVC::Decision, Severity> floors{{SSVC::Decision::act, Severity::critical},
                                                  {SSVC::Decision::attend, Severity::high}};
    };
    Thresholds thresholds;
    std::vector<EventType> eventTypes; // priority order for ties
    Scale scale;
    std::map<std::string, double, std::less<>> sector;
    std::vector<Reach> productReach;
    Exploit exploit;
    ConfirmationRules confirmation;
    Noise noise;
    std::vector<Floor> floors; // applied in this order
    BreachScale breachScale;
    SSVCFloors ssvc;
    // Points for a CVE that KEV lists as used in ransomware campaigns (optional key
    // "ransomwareCampaign": {"points": n}).
    double ransomwareCampaignPoints = 10;
    // Points for each of the user's watch terms an incident names (optional key
    // "watchlist": {"points": n}).
    double watchlistPoints = 15;
    std::vector<Tier> cvssPoints; // read and kept; nothing uses it
    Vocabulary vocabulary = Vocabulary::builtIn();

    // Strict decoding of the whole schema; throws DecodeError naming the problem, and
    // MissingEventTypeError naming an event type of EventTypeID::withFixedRoles that is absent.
    static Rules fromJson(const Json& json);
    // rules.json from the bundle's config folder; FatalError with the fixed message on any failure:
    // "unable to find bundle named Korvane_KorvaneCore" when the bundle is not a folder, else
    // "Korvane: rules.json missing or invalid in resource bundle", followed by the id for a
    // missing event type.
    static Rules loadBundled(const std::filesystem::path& bundle);

    // A floor's level as written: "low", "medium", "high" or "critical", compared exactly;
    // anything else acts as "high".
    static Severity floorLevel(std::string_view text);

    Severity severity(double score) const;
    double minScore(Severity severity) const;
    // The sector weight of an entity category; 0 when the category is not in the map.
    double sectorWeight(std::string_view category) const;
};

} // namespace korvane
