#pragma once

#include "model/CyberEvent.hpp"

#include <cstddef>
#include <string>
#include <vector>

// The lines an incident shows besides its headline, in the popover and on the command line.
namespace korvane::IncidentText {

// The first two names joined with ", ", then " +N" for the rest; "" for none.
std::string sources(const std::vector<std::string>& names);
// "Why rated High: " and the why-line; "" when the incident has no why-line.
std::string whyRated(const CyberEvent& event);
// What a screen reader says for an incident's row: "Critical, confirmed: <headline>, 40 minutes
// ago, from ABC News and 2 more". `when` is the spoken relative time of its raising.
std::string spokenSummary(const CyberEvent& event, const std::string& when);

// "1 current incident", "3 current incidents": how many incidents name a watch term.
std::string currentIncidents(std::size_t count);

} // namespace korvane::IncidentText
