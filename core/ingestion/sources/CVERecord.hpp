#pragma once

#include "model/JsonRead.hpp"
#include "model/SSVC.hpp"

#include <optional>
#include <string>
#include <string_view>

// Reading CISA's judgement of a CVE: the "CISA ADP Vulnrichment" container of a CVE JSON 5
// record, and the ssvcV203 metric NVD copies from it.
namespace korvane::CVERecord {

// CISA's SSVC decision points with the timestamp CISA gave them (as written, may be empty).
struct Assessment {
    SSVC::Points points;
    std::string timestamp;

    bool operator==(const Assessment&) const = default;
};

// What the CISA-ADP container holds; both absent when CISA has made no decision yet.
struct CISAJudgement {
    std::optional<Assessment> ssvc;
    // The kev metric's dateAdded, as written.
    std::optional<std::string> kevDateAdded;

    bool operator==(const CISAJudgement&) const = default;
};

// Not a CVE record of the CVE asked for.
struct RecordError : DecodeError {
    using DecodeError::DecodeError;
};

// One record from the CVE Program's record API. Decision points are read whatever the order of
// the options and the case of their names ("Technical Impact", "technicalImpact"); a metric with
// a point missing or a value CISA does not define counts as no decision. Of several ssvc metrics
// in CISA-ADP containers the one with the latest timestamp counts. Throws the parser's error for
// invalid JSON and RecordError when the document has no "containers" object or its cveMetadata
// names another CVE (compared without regard to case).
CISAJudgement read(std::string_view body, std::string_view cveID);

// The decision points of an NVD CVE entry's metrics.ssvcV203 list; absent without a complete one.
std::optional<Assessment> fromNVDMetrics(const Json& metrics);

} // namespace korvane::CVERecord
