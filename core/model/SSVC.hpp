#pragma once

#include <optional>
#include <string>
#include <string_view>

// CISA's SSVC decision points for one CVE and the decision its Coordinator tree gives them.
namespace korvane::SSVC {

enum class Exploitation { none, poc, active };
enum class Automatable { no, yes };
enum class TechnicalImpact { partial, total };
// In rising order of urgency.
enum class Decision { track, trackStar, attend, act };

struct Points {
    Exploitation exploitation = Exploitation::none;
    Automatable automatable = Automatable::no;
    TechnicalImpact technicalImpact = TechnicalImpact::partial;

    bool operator==(const Points&) const = default;
};

// The value words as CISA writes them ("none", "poc", "active", "yes", ...), compared without
// regard to ASCII case; anything else is absent.
std::optional<Exploitation> exploitationFrom(std::string_view word);
std::optional<Automatable> automatableFrom(std::string_view word);
std::optional<TechnicalImpact> technicalImpactFrom(std::string_view word);

std::string_view word(Exploitation value);
std::string_view word(Automatable value);
std::string_view word(TechnicalImpact value);

// The decision at the medium mission and well-being impact, the column CISA publishes without
// knowing the reader's mission.
Decision decide(const Points& points);

// "Track", "Track*", "Attend", "Act".
std::string_view name(Decision decision);
// The name read back, exactly as name() writes it.
std::optional<Decision> decisionFrom(std::string_view name);

// The stored form, "active,yes,total", and back (exactly three known words).
std::string metaText(const Points& points);
std::optional<Points> fromMetaText(std::string_view text);

} // namespace korvane::SSVC
