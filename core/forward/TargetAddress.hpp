#pragma once

#include "forward/ForwardTarget.hpp"

#include <optional>
#include <string>
#include <string_view>

// Reading and showing a forwarding address.
namespace korvane::TargetAddress {

// Why the text cannot be a target ("Not an http or https address"), or absent when it can: an
// absolute http or https URL with a host. Loopback hosts are allowed.
std::optional<std::string> problem(std::string_view url);

// The kind the address suggests: Slack's and Discord's webhook hosts, ntfy.sh and hosts named
// "ntfy.*"; anything else is a generic webhook.
ForwardKind detectKind(std::string_view url);

// The address with its secrets hidden, for printing and logs: scheme, host and port as they are,
// user info as "***@", each path segment cut to its first three characters and "…" (well-known
// words such as "api" or "webhooks" kept), a query as "?…", no fragment.
std::string masked(std::string_view url);

} // namespace korvane::TargetAddress
