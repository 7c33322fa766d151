/*
 * Reads and writes Settings values as text, each setting described by a SettingFields::Field. The
 * field's kind picks the validator in parse(), and its member pointer, held in a variant, picks
 * which Settings member is written, or which Printer overload prints it. Validators throw BadValue
 * with a message naming the setting and the forms it accepts. The validator runs as the right side
 * of each assignment, which C++17 evaluates before the assignment, so a refused value never
 * reaches the settings. reportLines turns a SettingsIO report into the sentences shown when
 * settings.json could not be fully used.
 */
#include "present/SettingsText.hpp"

#include "model/QuietHours.hpp"
#include "model/Region.hpp"
#include "present/FeedAddress.hpp"

#include <charconv>

namespace korvane::SettingsText {

namespace {

using Kind = SettingFields::Kind;

std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

std::vector<std::string> parseList(std::string_view value) {
    std::vector<std::string> list;
    size_t start = 0;
    // The <= lets the text after the last comma be read; start passes the end only after it. "AU,
    // ,GB " gives "AU" and "GB", and "" gives an empty list.
    while (start <= value.size()) {
        const size_t end = std::min(value.find(',', start), value.size());
        const size_t first = value.find_first_not_of(' ', start);
        // first < end only when the item holds a non-blank character, so blank items are dropped
        // and last can be searched back from end - 1.
        if (first < end) {
            const size_t last = value.find_last_not_of(' ', end - 1);
            list.emplace_back(value.substr(first, last - first + 1));
        }
        start = end + 1;
    }
    return list;
}

std::string country(std::string_view name, std::string_view code) {
    if (!Region::isKnown(code)) {
        throw BadValue(std::string(name) + ": unknown country code " + quoted(code) +
                       " (use a two-letter code such as AU or GB)");
    }
    return std::string(code);
}

std::string feed(std::string_view name, std::string_view address) {
    const auto accepted = FeedAddress::accepted(address);
    if (!accepted) {
        throw BadValue(std::string(name) +
                       ": not an http or https feed address: " + quoted(address));
    }
    return *accepted;
}

bool flag(std::string_view name, std::string_view value) {
    if (value != "true" && value != "false") {
        throw BadValue(std::string(name) + " takes true or false, not " + quoted(value));
    }
    return value == "true";
}

long long minutes(const SettingFields::Field& field, std::string_view value) {
    long long number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    // from_chars takes an optional '-' and digits but no '+' or blanks; "15m" is refused because
    // end stops at the 'm', and empty text is refused outright.
    if (value.empty() || error != std::errc() || end != value.data() + value.size()) {
        throw BadValue(std::string(field.name) + " takes a whole number of minutes, not " +
                       quoted(value));
    }
    // The message quotes the field's own minimum, maximum and step, so it matches whatever range
    // the field declares.
    if (!field.range.contains(number)) {
        throw BadValue(std::string(field.name) + " takes " + std::to_string(field.range.minimum) +
                       " to " + std::to_string(field.range.maximum) + " minutes in steps of " +
                       std::to_string(field.range.step) + ", not " + quoted(value));
    }
    return number;
}

template <typename Check>
std::vector<std::string> checkedList(std::string_view value, Check check) {
    std::vector<std::string> list;
    for (const std::string& item : parseList(value)) {
        list.push_back(check(item));
    }
    return list;
}

std::string timeOfDay(std::string_view name, std::string_view value) {
    if (!TimeOfDay::minutes(value)) {
        throw BadValue(std::string(name) + " takes a time such as 22:00, not " + quoted(value));
    }
    // TimeOfDay::minutes only validates; the text is stored as typed.
    return std::string(value);
}

Settings::Appearance appearance(std::string_view name, std::string_view value) {
    const auto parsed = AppearanceInfo::fromName(value);
    if (!parsed) {
        throw BadValue(std::string(name) + " takes system, light or dark, not " + quoted(value));
    }
    return *parsed;
}

// One overload per member-pointer type the field's variant can hold; std::visit in print() calls
// the one matching the alternative held.
struct Printer {
    const Settings& settings;

    std::string operator()(bool Settings::*member) const {
        return settings.*member ? "true" : "false";
    }
    std::string operator()(long long Settings::*member) const {
        return std::to_string(settings.*member);
    }
    std::string operator()(std::string Settings::*member) const { return settings.*member; }
    std::string operator()(std::vector<std::string> Settings::*member) const {
        std::string text;
        for (const auto& item : settings.*member) {
            // Items are joined with a bare comma, a form parseList splits back into the same
            // items.
            text += (text.empty() ? "" : ",") + item;
        }
        return text;
    }
    std::string operator()(Settings::Appearance Settings::*member) const {
        return std::string(AppearanceInfo::name(settings.*member));
    }
};

} // namespace

void parse(Settings& settings, const SettingFields::Field& field, std::string_view text) {
    const std::string_view name = field.name;
    const auto& member = field.member;
    using List = std::vector<std::string> Settings::*;
    // Each kind reads the variant as the member type that kind stores; id and term lists take any
    // items, trimmed but unchecked.
    switch (field.kind) {
    case Kind::flag:
        settings.*std::get<bool Settings::*>(member) = flag(name, text);
        break;
    case Kind::minutes:
        settings.*std::get<long long Settings::*>(member) = minutes(field, text);
        break;
    case Kind::country:
        settings.*std::get<std::string Settings::*>(member) = country(name, text);
        break;
    case Kind::countryList:
        settings.*std::get<List>(member) =
            checkedList(text, [&](const std::string& code) { return country(name, code); });
        break;
    case Kind::idList:
    case Kind::termList:
        settings.*std::get<List>(member) = parseList(text);
        break;
    case Kind::timeOfDay:
        settings.*std::get<std::string Settings::*>(member) = timeOfDay(name, text);
        break;
    case Kind::feedList:
        settings.*std::get<List>(member) =
            checkedList(text, [&](const std::string& address) { return feed(name, address); });
        break;
    case Kind::appearance:
        settings.*std::get<Settings::Appearance Settings::*>(member) = appearance(name, text);
        break;
    }
}

std::string print(const Settings& settings, const SettingFields::Field& field) {
    return std::visit(Printer{settings}, field.member);
}

std::string unknownSetting(std::string_view name) {
    std::string known;
    // The names come in the order SettingFields::all() gives them.
    for (const auto& field : SettingFields::all()) {
        known += (known.empty() ? "" : ", ") + std::string(field.name);
    }
    return "Unknown setting " + quoted(name) + "; the settings are " + known;
}

std::vector<std::string> reportLines(const SettingsIO::Report& report) {
    const std::string file(SettingsIO::fileName);
    std::vector<std::string> lines;
    for (const SettingsProblem& problem : report.problems) {
        // A problem with an empty key stands for the whole file, which falls back to every
        // default.
        if (problem.key.empty()) {
            lines.push_back(file + " cannot be read (" + problem.reason +
                            "), so the default settings are used.");
        } else {
            lines.push_back(file + ": " + problem.reason + ", so its default is used.");
        }
    }
    if (report.keptAs) {
        // Only the file name of the kept copy is printed, not its folder.
        lines.push_back("The file as it was is kept beside it as " +
                        report.keptAs->filename().string() + ".");
    }
    return lines;
}

} // namespace korvane::SettingsText
