#include "present/FeedAddress.hpp"

#include "fetch/URL.hpp"

namespace korvane::FeedAddress {

std::string trimmed(std::string_view typed) {
    const auto first = typed.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    // The last non-blank cannot be missing once a first was found; "  a b\t" gives first 2, last
    // 4, length 3, so "a b".
    return std::string(typed.substr(first, typed.find_last_not_of(" \t") - first + 1));
}

std::optional<std::string> accepted(std::string_view typed) {
    std::string address = trimmed(typed);
    // As typed: the parser would lower-case the scheme.
    if (!address.starts_with("http://") && !address.starts_with("https://")) {
        return std::nullopt;
    }
    const auto parts = URL::parse(address);
    if (!parts || parts->host.empty()) {
        return std::nullopt;
    }
    return address;
}

} // namespace korvane::FeedAddress
