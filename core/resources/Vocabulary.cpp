/*
 * Holds the built-in word lists and category labels, and answers membership questions over the
 * fixed event-type id arrays and over a vocabulary's lists. builtIn builds one Vocabulary on its
 * first call and hands every caller the same const instance. categoryLabel and isAdvisoryAgency
 * read whichever Vocabulary they are called on, whether built-in or loaded. All lookups compare
 * exact characters, so case matters: an entry meant to match lower-cased text must itself be lower
 * case.
 */
#include "resources/Vocabulary.hpp"

#include <algorithm>

namespace korvane {

// Linear search of the three-id array. std::string_view compares contents, so an id held in any
// string matches: "critical_vuln" gives true, "Critical_Vuln" gives false.
bool EventTypeID::inVulnerabilityFamily(std::string_view id) {
    return std::find(vulnerabilityFamily.begin(), vulnerabilityFamily.end(), id) !=
           vulnerabilityFamily.end();
}

// Same search over the five reach ids: "supply_chain" gives true, "data_breach" gives false.
bool EventTypeID::hasReach(std::string_view id) {
    return std::find(reachTypes.begin(), reachTypes.end(), id) != reachTypes.end();
}

const Vocabulary& Vocabulary::builtIn() {
    // A function-local static is built once, on the first call, and the language guarantees that
    // initialisation happens once even with concurrent callers. Designated initialisers must
    // follow the members' declaration order, so a new list goes in the same position here as in
    // the struct. Row order in placeWords is the precedence between countries. The keys of
    // categoryLabels are category ids, such as tech_vendor.
    static const Vocabulary vocabulary{
        .customerDataTerms = {"customer", "customers", "client data", "account holders", "patients",
                              "user data", "users' data", "members' data", "member data"},
        .advisoryAgencies = {"cybersecurity and infrastructure security agency", "cisa", "ncsc",
                             "national cyber security centre", "national cyber security center",
                             "australian cyber security centre", "acsc", "us-cert",
                             "canadian centre for cyber security",
                             "australian signals directorate"},
        .placeWords =
            {
                {"AU",
                 {"australia", "australian", "australians", "aussie", "sydney", "melbourne",
                  "brisbane", "perth", "adelaide", "canberra", "queensland", "new south wales",
                  "nsw"}},
                {"NZ", {"new zealand", "kiwi", "auckland", "wellington"}},
                {"US", {"united states", "u.s.", "american", "america"}},
                {"GB", {"united kingdom", "britain", "british", "england", "london", "uk"}},
                {"CA", {"canada", "canadian"}},
                {"IE", {"ireland", "irish"}},
                {"DE", {"germany", "german"}},
                {"FR", {"france", "french"}},
                {"JP", {"japan", "japanese"}},
                {"KR", {"south korea", "korean"}},
                {"IN", {"india", "indian"}},
                {"SG", {"singapore"}},
                {"HK", {"hong kong"}},
                {"ID", {"indonesia"}},
                {"MY", {"malaysia"}},
                {"CN", {"china", "chinese"}},
                {"RU", {"russia", "russian"}},
                {"UA", {"ukraine", "ukrainian"}},
                {"IL", {"israel"}},
                {"BR", {"brazil"}},
                {"NL", {"netherlands", "dutch"}},
                {"ES", {"spain"}},
                {"IT", {"italy", "italian"}},
                {"SE", {"sweden", "swedish"}},
                {"NO", {"norway"}},
                {"ZA", {"south africa"}},
            },
        .limitingTerms = {"authenticated attacker",
                          "authenticated remote attacker",
                          "authenticated, remote attacker",
                          "authenticated user",
                          "authenticated administrator",
                          "authorized attacker",
                          "attacker with a",
                          "attacker with an",
                          "attackers with a",
                          "valid credentials",
                          "requires authentication",
                          "low-privileged",
                          "with administrative privileges",
                          "local attacker",
                          "locally",
                          "local user",
                          "physical access",
                          "user interaction",
                          "convince a user",
                          "trick a user",
                          "malicious file",
                          "crafted file",
                          "malicious archive",
                          "crafted archive",
                          "malicious document",
                          "crafted document",
                          "denial of service",
                          "denial-of-service",
                          "information disclosure",
                          "memory disclosure",
                          "read of uninitialized",
                          "out-of-bounds read",
                          "cross-site scripting",
                          "cross-site request forgery",
                          "cross-site forgery",
                          "server-side request forgery",
                          "post-authentication",
                          "post-auth",
                          "admin credentials",
                          "administrator credentials",
                          "high privileges",
                          "highly privileged",
                          "remote authenticated",
                          "local access"},
        .attackerWords = {"hackers",   "hacker",   "hacktivists",  "hacktivist",
                          "hacking",   "spies",    "threat",       "actors",
                          "apt",       "gang",     "gangs",        "cybercriminals",
                          "criminals", "military", "intelligence", "operatives",
                          "state",     "-linked",  "-backed",      "-based",
                          "-nexus",    "-aligned", "-sponsored",   "-speaking"},
        .confirmedTerms = {"confirms", "confirmed", "bevestigt", "bevestigd", "bestätigt",
                           "confirme"},
        .categoryLabels = {{"bank", "bank"},
                           {"financial", "financial services"},
                           {"critical_infra", "critical infrastructure"},
                           {"government", "government"},
                           {"health", "healthcare"},
                           {"tech_vendor", "tech vendor"},
                           {"essential_consumer", "household brand"},
                           {"large_enterprise", "large enterprise"}},
    };
    // The reference stays valid until the program ends, so callers may keep it.
    return vocabulary;
}

std::string Vocabulary::categoryLabel(const std::string& category) const {
    const auto it = categoryLabels.find(category);
    // An unlisted category comes back unchanged: "health" gives "healthcare" and "retail" gives
    // "retail". Either way the result is a new string.
    return it == categoryLabels.end() ? category : it->second;
}

bool Vocabulary::isAdvisoryAgency(std::string_view lowerCaseName) const {
    // Substring test, so an entry matches anywhere in the name; "the us-cert team" matches through
    // "us-cert". An empty list gives false. The caller lower-cases the name, so an entry with
    // upper-case letters would never match.
    return std::any_of(
        advisoryAgencies.begin(), advisoryAgencies.end(), [&](const std::string& agency) {
            // An empty entry would name every entity.
            return !agency.empty() && lowerCaseName.find(agency) != std::string_view::npos;
        });
}

} // namespace korvane
