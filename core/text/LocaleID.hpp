#pragma once

#include <optional>
#include <string>
#include <string_view>

// Locale names as the environment gives them, turned into ICU locale ids. The front ends read the
// variables; the core only interprets their values.
namespace korvane::LocaleID {

// The locale the C library and ICU would choose: the first non-empty of LC_ALL, LC_MESSAGES and
// LANG, else "".
std::string fromEnvironment(const std::optional<std::string>& lcAll,
                            const std::optional<std::string>& lcMessages,
                            const std::optional<std::string>& lang);

// The ICU id of a POSIX locale name: "en_GB.UTF-8" and "de_DE@euro" give "en_GB" and "de_DE";
// "", "C", "POSIX" and "C.UTF-8" give "en_US_POSIX", as ICU's own default would.
std::string toIcu(std::string_view posixName);

} // namespace korvane::LocaleID
