#pragma once

#include <optional>
#include <string>
#include <string_view>

// The addresses the settings window and `korvane feeds add` accept as an extra feed.
namespace korvane::FeedAddress {

// The typed text without spaces and tabs at either end.
std::string trimmed(std::string_view typed);
// The trimmed text when it is an http or https URL with a host, the scheme written in lower case;
// else absent.
std::optional<std::string> accepted(std::string_view typed);

} // namespace korvane::FeedAddress
