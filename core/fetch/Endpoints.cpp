/*
 * Builds Endpoints from the parsed sources.json, starting from the built-in defaults and replacing
 * each only by a value that passes its check. A missing, non-string or invalid entry leaves its
 * default untouched. origin and base rebuild the text from the parsed parts rather than copying
 * the input.
 */
#include "fetch/Endpoints.hpp"

#include "fetch/URL.hpp"

#include <optional>
#include <utility>

namespace korvane {

namespace {

// "scheme://host[:port]" when the text is exactly an http or https origin: no user, path, query
// or fragment (a lone "/" path is accepted).
std::optional<std::string> origin(const Json& value) {
    if (!value.is_string()) {
        return std::nullopt;
    }
    const auto parts = URL::parse(value.get<std::string>());
    if (!parts || (parts->scheme != "http" && parts->scheme != "https") || parts->host.empty() ||
        parts->user || parts->query || parts->fragment ||
        (!parts->path.empty() && parts->path != "/")) {
        return std::nullopt;
    }
    std::string text = parts->scheme + "://" + parts->host;
    if (!parts->port.empty()) {
        text += ":" + parts->port;
    }
    return text;
}

// An http or https URL without user, query or fragment, without its trailing slashes.
std::optional<std::string> base(const Json& value) {
    if (!value.is_string()) {
        return std::nullopt;
    }
    const auto parts = URL::parse(value.get<std::string>());
    if (!parts || (parts->scheme != "http" && parts->scheme != "https") || parts->host.empty() ||
        parts->user || parts->query || parts->fragment) {
        return std::nullopt;
    }
    std::string text = parts->scheme + "://" + parts->host;
    if (!parts->port.empty()) {
        text += ":" + parts->port;
    }
    std::string_view path = parts->path;
    // A path "/api/cve//" gives "/api/cve", and a path of only "/" gives nothing, so joining
    // "<ssvc>/<CVE-ID>" never doubles a slash.
    while (path.ends_with('/')) {
        path.remove_suffix(1);
    }
    return text + std::string(path);
}

} // namespace

Endpoints Endpoints::fromConfig(const Json& root) {
    Endpoints endpoints;
    if (!root.is_object()) {
        return endpoints;
    }
    // An empty or non-string name keeps the default source name.
    if (const auto name = root.find("ransomwareTrackerName");
        name != root.end() && name->is_string() && !name->get<std::string>().empty()) {
        endpoints.ransomwareTrackerName = name->get<std::string>();
    }
    const auto found = root.find("endpoints");
    if (found == root.end() || !found->is_object()) {
        return endpoints;
    }
    // Each key is paired with the field it overrides, so one loop serves all origins.
    const std::pair<const char*, std::string*> origins[] = {
        {"cisa", &endpoints.cisa},
        {"nvd", &endpoints.nvd},
        {"nvdSite", &endpoints.nvdSite},
        {"epss", &endpoints.epss},
        {"hibp", &endpoints.hibp},
        {"hibpSite", &endpoints.hibpSite},
        {"ransomware", &endpoints.ransomware},
        {"ransomwareSite", &endpoints.ransomwareSite},
        {"googleNews", &endpoints.googleNews},
        {"bluesky", &endpoints.bluesky},
        {"blueskySite", &endpoints.blueskySite},
    };
    for (const auto& [key, target] : origins) {
        if (const auto entry = found->find(key); entry != found->end()) {
            // An entry that is not a valid origin is skipped, not an error.
            if (auto value = origin(*entry)) {
                *target = std::move(*value);
            }
        }
    }
    // ssvc may carry a path, so it goes through base instead of origin.
    if (const auto entry = found->find("ssvc"); entry != found->end()) {
        if (auto value = base(*entry)) {
            endpoints.ssvc = std::move(*value);
        }
    }
    // The scheme is compared as JSON, and the is_string check makes the later get safe to call.
    if (const auto scheme = found->find("mastodonScheme");
        scheme != found->end() && scheme->is_string() &&
        (*scheme == "http" || *scheme == "https")) {
        endpoints.mastodonScheme = scheme->get<std::string>();
    }
    return endpoints;
}

} // namespace korvane
