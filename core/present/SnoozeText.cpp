/*
 * Holds the four snooze choices in one static table that parse(), words() and both front ends
 * share, so the typed words, menu labels and durations stay in step. wakes() puts a wake time into
 * relative words.
 */
#include "present/SnoozeText.hpp"

#include "present/RelativeTime.hpp"

namespace korvane::SnoozeText {

using namespace std::chrono_literals;

const std::array<Choice, 4>& choices() {
    // A function-local static, built once on the first call, so the returned reference stays valid
    // for the life of the program.
    static const std::array<Choice, 4> all{{{"1h", "1 hour", 1h},
                                            {"8h", "8 hours", 8h},
                                            {"1d", "1 day", 24h},
                                            {"1w", "1 week", 24h * 7}}};
    return all;
}

std::optional<std::chrono::seconds> parse(std::string_view word) {
    for (const auto& choice : choices()) {
        // Words match exactly as typed: "1H" or "1 h" give nothing.
        if (choice.word == word) {
            return choice.duration;
        }
    }
    return std::nullopt;
}

std::string words() {
    std::string text;
    const auto& all = choices();
    for (std::size_t i = 0; i < all.size(); ++i) {
        // No separator before the first word, " or " before the last and ", " between the others:
        // "1h, 8h, 1d or 1w".
        text += std::string(i == 0                ? ""
                            : i + 1 == all.size() ? " or "
                                                  : ", ") +
                std::string(all[i].word);
    }
    return text;
}

std::string wakes(TimePoint wakeAt, TimePoint now, std::string_view localeID) {
    return "wakes " + RelativeTime::format(wakeAt, now, localeID);
}

} // namespace korvane::SnoozeText
