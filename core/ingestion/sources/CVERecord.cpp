/*
 * Pulls CISA's SSVC decision points and KEV date-added out of a CVE JSON 5 record, and the SSVC
 * points out of an NVD metrics object. read parses the body and checks that the record is for the
 * requested CVE. It then hands each adp container whose provider short name is exactly "CISA-ADP"
 * to readContainer, which fills one shared CISAJudgement. Each ssvc metric goes through
 * assessmentOf and pointsOf, and keepLater keeps the latest across all those containers.
 * fromNVDMetrics reuses assessmentOf and keepLater on the ssvcV203 list.
 */
#include "ingestion/sources/CVERecord.hpp"

#include "ingestion/sources/RemoteJson.hpp"

namespace korvane::CVERecord {

namespace {

constexpr std::string_view cisaShortName = "CISA-ADP";

// Folds only ASCII capitals; every other byte, including those of multibyte UTF-8, passes
// unchanged.
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// "Technical Impact" and "technicalImpact" both read as "technicalimpact".
std::string keyOf(std::string_view name) {
    std::string key;
    for (char c : name) {
        // Spaces and underscores are dropped, so "technical_impact" gives the same key too.
        if (c == ' ' || c == '_') {
            continue;
        }
        key += lower(c);
    }
    return key;
}

// ASCII case-insensitive equality: "abc" matches "ABC"; a length difference rejects before any
// character is compared.
bool sameID(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// The points of an options list of one-key objects, in any order; absent unless all three are
// present with known values.
std::optional<SSVC::Points> pointsOf(const Json& options) {
    if (!options.is_array()) {
        return std::nullopt;
    }
    std::optional<SSVC::Exploitation> exploitation;
    std::optional<SSVC::Automatable> automatable;
    std::optional<SSVC::TechnicalImpact> impact;
    for (const Json& option : options) {
        if (!option.is_object()) {
            continue;
        }
        // Every string-valued key of every object is looked at, so one object may carry several
        // points; other keys are ignored, and a later key for a point replaces what an earlier one
        // set.
        for (const auto& [name, value] : option.items()) {
            if (!value.is_string()) {
                continue;
            }
            const std::string key = keyOf(name);
            const auto& text = value.get_ref<const std::string&>();
            if (key == "exploitation") {
                exploitation = SSVC::exploitationFrom(text);
            } else if (key == "automatable") {
                automatable = SSVC::automatableFrom(text);
            } else if (key == "technicalimpact") {
                impact = SSVC::technicalImpactFrom(text);
            }
        }
    }
    // A metric lacking any one of the three points yields nothing rather than a partial Points.
    if (!exploitation || !automatable || !impact) {
        return std::nullopt;
    }
    return SSVC::Points{*exploitation, *automatable, *impact};
}

// content is an object.
std::optional<Assessment> assessmentOf(const Json& content) {
    const auto found = content.find("options");
    if (found == content.end()) {
        return std::nullopt;
    }
    const auto points = pointsOf(*found);
    if (!points) {
        return std::nullopt;
    }
    // A missing or non-string timestamp becomes the empty string, which keepLater ranks below any
    // non-empty timestamp.
    const std::string* timestamp = RemoteJson::string(content, "timestamp");
    return Assessment{*points, timestamp != nullptr ? *timestamp : std::string()};
}

// Timestamps are ISO 8601 in one form, so their text orders them.
void keepLater(std::optional<Assessment>& kept, std::optional<Assessment> candidate) {
    // The comparison is strict, so of two equal timestamps the first kept stays; an absent
    // candidate never clears what is kept.
    if (candidate && (!kept || candidate->timestamp > kept->timestamp)) {
        kept = std::move(candidate);
    }
}

void readContainer(const Json& container, CISAJudgement& judgement) {
    const Json* metrics = RemoteJson::arrayOfObjects(container, "metrics");
    if (metrics == nullptr) {
        return;
    }
    for (const Json& metric : *metrics) {
        const Json* other = RemoteJson::object(metric, "other");
        const std::string* type = other != nullptr ? RemoteJson::string(*other, "type") : nullptr;
        const Json* content = other != nullptr ? RemoteJson::object(*other, "content") : nullptr;
        // Metrics without a string other.type and an object other.content are skipped.
        if (type == nullptr || content == nullptr) {
            continue;
        }
        if (*type == "ssvc") {
            keepLater(judgement.ssvc, assessmentOf(*content));
        } else if (*type == "kev" && !judgement.kevDateAdded) {
            if (const std::string* added = RemoteJson::string(*content, "dateAdded")) {
                judgement.kevDateAdded = *added;
            }
        }
    }
}

} // namespace

CISAJudgement read(std::string_view body, std::string_view cveID) {
    const Json document = RemoteJson::parse(body);
    const Json* containers = RemoteJson::object(document, "containers");
    if (containers == nullptr) {
        throw RecordError("Not a CVE record");
    }
    // Shortened copies may leave the metadata out; a record that names another CVE is refused.
    const Json* metadata = RemoteJson::object(document, "cveMetadata");
    const std::string* id = metadata != nullptr ? RemoteJson::string(*metadata, "cveId") : nullptr;
    if (id != nullptr && !sameID(*id, cveID)) {
        throw RecordError("The record of " + *id + " answered for " + std::string(cveID));
    }
    CISAJudgement judgement;
    const Json* adp = RemoteJson::arrayOfObjects(*containers, "adp");
    // A record without an adp array is still valid: it gives an empty judgement, not an error.
    if (adp == nullptr) {
        return judgement;
    }
    for (const Json& container : *adp) {
        const Json* provider = RemoteJson::object(container, "providerMetadata");
        const std::string* name =
            provider != nullptr ? RemoteJson::string(*provider, "shortName") : nullptr;
        // The short name must equal "CISA-ADP" exactly, letter case included.
        if (name != nullptr && *name == cisaShortName) {
            readContainer(container, judgement);
        }
    }
    return judgement;
}

std::optional<Assessment> fromNVDMetrics(const Json& metrics) {
    const Json* list = RemoteJson::arrayOfObjects(metrics, "ssvcV203");
    if (list == nullptr) {
        return std::nullopt;
    }
    std::optional<Assessment> kept;
    for (const Json& entry : *list) {
        if (const Json* data = RemoteJson::object(entry, "ssvcData")) {
            keepLater(kept, assessmentOf(*data));
        }
    }
    return kept;
}

} // namespace korvane::CVERecord
