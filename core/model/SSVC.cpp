/*
 * Maps SSVC decision-point words to enum values and back by array position, encodes a point triple
 * as comma-joined text for item meta, and reads the decision from a fixed three-level table. Word
 * lookup ignores the case of the input, while decision names must match exactly.
 */
#include "model/SSVC.hpp"

#include <array>

namespace korvane::SSVC {

namespace {

// Only a is lower-cased, so the table words in b must already be lower case.
bool sameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char c = (a[i] >= 'A' && a[i] <= 'Z') ? char(a[i] - 'A' + 'a') : a[i];
        if (c != b[i]) {
            return false;
        }
    }
    return true;
}

template <typename Enum, std::size_t N>
std::optional<Enum> lookUp(std::string_view text, const std::array<std::string_view, N>& words) {
    for (std::size_t i = 0; i < N; ++i) {
        if (sameWord(text, words[i])) {
            // Position i becomes the enumerator with value i, so each word array must follow its
            // enum's order.
            return static_cast<Enum>(i);
        }
    }
    return std::nullopt;
}

constexpr std::array<std::string_view, 3> exploitationWords = {"none", "poc", "active"};
constexpr std::array<std::string_view, 2> automatableWords = {"no", "yes"};
constexpr std::array<std::string_view, 2> impactWords = {"partial", "total"};
constexpr std::array<std::string_view, 4> decisionNames = {"Track", "Track*", "Attend", "Act"};

using enum Decision;
// CISA's Coordinator tree at medium mission and well-being impact, indexed by exploitation,
// automatable and technical impact.
constexpr Decision coordinatorTree[3][2][2] = {
    // none:   automatable no (partial, total), yes (partial, total)
    {{track, track}, {track, track}},
    // poc
    {{track, trackStar}, {track, trackStar}},
    // active
    {{track, attend}, {attend, act}},
};

} // namespace

std::optional<Exploitation> exploitationFrom(std::string_view word) {
    return lookUp<Exploitation>(word, exploitationWords);
}

std::optional<Automatable> automatableFrom(std::string_view word) {
    return lookUp<Automatable>(word, automatableWords);
}

std::optional<TechnicalImpact> technicalImpactFrom(std::string_view word) {
    return lookUp<TechnicalImpact>(word, impactWords);
}

std::string_view word(Exploitation value) {
    return exploitationWords[static_cast<std::size_t>(value)];
}

std::string_view word(Automatable value) {
    return automatableWords[static_cast<std::size_t>(value)];
}

std::string_view word(TechnicalImpact value) {
    return impactWords[static_cast<std::size_t>(value)];
}

Decision decide(const Points& points) {
    // Example: active, yes, total indexes [2][1][1] and gives act; poc, no, total gives trackStar.
    return coordinatorTree[static_cast<int>(points.exploitation)][static_cast<int>(
        points.automatable)][static_cast<int>(points.technicalImpact)];
}

std::string_view name(Decision decision) {
    return decisionNames[static_cast<std::size_t>(decision)];
}

std::optional<Decision> decisionFrom(std::string_view text) {
    for (std::size_t i = 0; i < decisionNames.size(); ++i) {
        // Unlike the point words, names compare case-sensitively, so "act" does not match "Act".
        if (text == decisionNames[i]) {
            return static_cast<Decision>(i);
        }
    }
    return std::nullopt;
}

// Example: active, yes and total give "active,yes,total", the form fromMetaText reads.
std::string metaText(const Points& points) {
    std::string text(word(points.exploitation));
    text += ',';
    text += word(points.automatable);
    text += ',';
    text += word(points.technicalImpact);
    return text;
}

std::optional<Points> fromMetaText(std::string_view text) {
    const auto first = text.find(',');
    // If there is no first comma, second stays npos so the next check rejects the text.
    const auto second = first == std::string_view::npos ? first : text.find(',', first + 1);
    if (second == std::string_view::npos) {
        return std::nullopt;
    }
    const auto exploitation = exploitationFrom(text.substr(0, first));
    // For "active,yes,total" first is 6 and second 10, giving "active", "yes" and "total"; a third
    // comma stays in the last part, so that word fails lookup.
    const auto automatable = automatableFrom(text.substr(first + 1, second - first - 1));
    const auto impact = technicalImpactFrom(text.substr(second + 1));
    // Any unknown word fails the whole triple rather than giving partial points.
    if (!exploitation || !automatable || !impact) {
        return std::nullopt;
    }
    return Points{*exploitation, *automatable, *impact};
}

} // namespace korvane::SSVC
