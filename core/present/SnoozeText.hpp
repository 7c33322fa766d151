#pragma once

#include "runtime/Time.hpp"

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// How long an incident can be snoozed, as both front ends offer it, and how its wake time reads.
namespace korvane::SnoozeText {

struct Choice {
    std::string_view word;  // as typed: "1h"
    std::string_view label; // as a menu shows it: "1 hour"
    std::chrono::seconds duration;
};

// 1h, 8h, 1d, 1w.
const std::array<Choice, 4>& choices();
// The duration of one of the words, else absent.
std::optional<std::chrono::seconds> parse(std::string_view word);
// "1h, 8h, 1d or 1w".
std::string words();

inline constexpr std::string_view heading = "Snoozed";
// "wakes in 8 hr."
std::string wakes(TimePoint wakeAt, TimePoint now, std::string_view localeID = {});

} // namespace korvane::SnoozeText
