#pragma once

#include "model/JsonRead.hpp"

#include <string>

namespace korvane {

// Origins ("https://host[:port]", no trailing slash) of the remote services, from the optional
// "endpoints" object of sources.json, so tests and mirrors can point the sources elsewhere.
struct Endpoints {
    std::string cisa = "https://www.cisa.gov";
    std::string nvd = "https://services.nvd.nist.gov";
    std::string nvdSite = "https://nvd.nist.gov";
    std::string epss = "https://api.first.org";
    std::string hibp = "https://haveibeenpwned.com";
    std::string hibpSite = "https://haveibeenpwned.com";
    std::string ransomware = "https://api.ransomware.live";
    std::string ransomwareSite = "https://www.ransomware.live";
    std::string googleNews = "https://news.google.com";
    std::string bluesky = "https://public.api.bsky.app";
    std::string blueskySite = "https://bsky.app";
    // Not an origin: the CVE Program's record API, a record at "<ssvc>/<CVE-ID>".
    std::string ssvc = "https://cveawg.mitre.org/api/cve";
    // Mastodon servers are named per source; only the scheme is configurable ("http" or "https").
    std::string mastodonScheme = "https";
    // The ransomware tracker's public name, used as that source's name.
    std::string ransomwareTrackerName = "ransomware.live";

    // Reads "endpoints" and "ransomwareTrackerName" from the top level of sources.json. Tolerant
    // per entry: unknown names are ignored, and a value that is not a valid origin (for "ssvc",
    // an http or https URL without user, query or fragment) or an "endpoints" that is not an
    // object keeps the built-in default.
    static Endpoints fromConfig(const Json& root);

    bool operator==(const Endpoints&) const = default;
};

} // namespace korvane
