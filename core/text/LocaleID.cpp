/*
 * Picks the locale value the environment gives and maps POSIX locale names to ICU ids by cutting
 * off the codeset and modifier.
 */
#include "text/LocaleID.hpp"

namespace korvane::LocaleID {

std::string fromEnvironment(const std::optional<std::string>& lcAll,
                            const std::optional<std::string>& lcMessages,
                            const std::optional<std::string>& lang) {
    for (const auto* value : {&lcAll, &lcMessages, &lang}) {
        if (*value && !(*value)->empty()) {
            return **value;
        }
    }
    return {};
}

std::string toIcu(std::string_view posixName) {
    // Everything from the first "." or "@" is dropped, so "C.UTF-8" becomes "C".
    const std::string_view name = posixName.substr(0, posixName.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") {
        return "en_US_POSIX";
    }
    return std::string(name);
}

} // namespace korvane::LocaleID
