/*
 * Queries the NVD CVE API for critical CVEs published in the 24 hours before the scan and turns
 * each into an official item. requestURL builds the date window with queryTime. fetch downloads
 * the response, rewording 403 and 429 failures as a rate-limit message, and hands the body to
 * parse. parse reads each entry's id, English description and publication date, then adds the
 * preferred CVSS base score and any SSVC points that CVERecord::fromNVDMetrics finds.
 */
#include "ingestion/sources/NVDSource.hpp"

#include "fetch/FetchErrors.hpp"
#include "fetch/HTTP.hpp"
#include "fetch/URL.hpp"
#include "ingestion/sources/CVERecord.hpp"
#include "ingestion/sources/RemoteJson.hpp"
#include "text/DateParsing.hpp"
#include "text/TextClean.hpp"

#include <chrono>
#include <cstdio>
#include <optional>

namespace korvane {

namespace {

// "yyyy-MM-dd'T'HH:mm:ss.000'Z'" in UTC.
std::string queryTime(TimePoint t) {
    using namespace std::chrono;
    // Fractions of a second are floored away and the text always ends in .000Z, so 12:00:05.9 is
    // sent as 12:00:05.000Z.
    const auto secondsNow = floor<seconds>(t);
    const auto day = floor<days>(secondsNow);
    const year_month_day date(day);
    // The time of day is the remainder after whole days, always under 24 hours, so the hours fit
    // two digits.
    const hh_mm_ss time(secondsNow - day);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.000Z", int(date.year()),
                  unsigned(date.month()), unsigned(date.day()), int(time.hours().count()),
                  int(time.minutes().count()), int(time.seconds().count()));
    return text;
}

std::string englishDescription(const Json& cve) {
    const Json* descriptions = RemoteJson::arrayOfObjects(cve, "descriptions");
    if (descriptions == nullptr) {
        return "";
    }
    // Only the first entry whose lang is exactly "en" counts; if its value is not a string the
    // result is empty, even when a later English entry has one.
    for (const Json& description : *descriptions) {
        if (const std::string* lang = RemoteJson::string(description, "lang");
            lang && *lang == "en") {
            const std::string* value = RemoteJson::string(description, "value");
            return value != nullptr ? *value : "";
        }
    }
    return "";
}

// The first metric list's first entry, by CVSS version preference 3.1, 4.0, 3.0.
std::optional<double> baseScore(const Json& cve) {
    const Json* metrics = RemoteJson::object(cve, "metrics");
    if (metrics == nullptr) {
        return std::nullopt;
    }
    for (const char* key : {"cvssMetricV31", "cvssMetricV40", "cvssMetricV30"}) {
        const auto list = metrics->find(key);
        // A missing, empty or non-array list falls through to the next version; so does a first
        // entry without a numeric baseScore, leaving later entries of that list unread.
        if (list == metrics->end() || !list->is_array() || list->empty()) {
            continue;
        }
        const Json* data = RemoteJson::object(list->front(), "cvssData");
        if (data == nullptr) {
            continue;
        }
        if (const auto score = data->find("baseScore");
            score != data->end() && score->is_number()) {
            return score->get<double>();
        }
    }
    return std::nullopt;
}

} // namespace

NVDSource::NVDSource(const Endpoints& endpoints)
    : m_api(endpoints.nvd + "/rest/json/cves/2.0")
    , m_nvdSite(endpoints.nvdSite) {}

std::string NVDSource::requestURL(TimePoint end) const {
    const TimePoint start = end - std::chrono::hours{24};
    return m_api + "?pubStartDate=" + URL::encodeQueryComponent(queryTime(start)) +
           "&pubEndDate=" + URL::encodeQueryComponent(queryTime(end)) + "&cvssV3Severity=CRITICAL";
}

std::vector<RawItem> NVDSource::fetch(const FetchContext& context) const {
    // parse reads the clock again, so the fallback published time can differ slightly from the
    // window's end.
    const std::string url = requestURL(context.clock.now());
    std::string body;
    try {
        body = HTTP::get(url, "application/json", 18, context.stop);
    } catch (const HTTPError& error) {
        const std::string_view message = error.what();
        // The status is looked for anywhere in the error text; the original message is appended to
        // the rate-limit text, and other HTTP errors are rethrown unchanged.
        if (message.find("403") != std::string_view::npos ||
            message.find("429") != std::string_view::npos) {
            throw HTTPError("NVD rate limit (keyless API allows ~5 requests per 30s); will retry "
                            "next scan. " +
                            std::string(message));
        }
        throw;
    }
    return RemoteJson::readFetched(url, body, [&] { return parse(body, context.clock.now()); });
}

std::vector<RawItem> NVDSource::parse(std::string_view body, TimePoint now) const {
    const Json document = RemoteJson::parse(body);
    const Json* entries = RemoteJson::arrayOfObjects(document, "vulnerabilities");
    if (entries == nullptr) {
        throw HTTPError("Unexpected NVD response");
    }
    std::vector<RawItem> items;
    for (const Json& entry : *entries) {
        const Json* cve = RemoteJson::object(entry, "cve");
        const std::string* id = cve != nullptr ? RemoteJson::string(*cve, "id") : nullptr;
        // Entries without a cve object or a string id are skipped without failing the whole page.
        if (id == nullptr) {
            continue;
        }
        // Title and summary are cut from the same cleaned description, at 110 and 400; a missing
        // description leaves the title as the id followed by ": ".
        const std::string cleaned = TextClean::plain(englishDescription(*cve));
        const std::string* publishedText = RemoteJson::string(*cve, "published");
        const auto published =
            publishedText != nullptr ? DateParsing::parse(*publishedText) : std::nullopt;
        RawItem& item = items.emplace_back(RawItem{
            .id = "nvd:" + *id,
            .sourceID = fixedID,
            .sourceName = fixedName,
            .tier = SourceTier::official,
            .title = *id + ": " + TextClean::prefix(cleaned, 110),
            .summary = TextClean::prefix(cleaned, 400),
            .url = m_nvdSite + "/vuln/detail/" + URL::encodePathSegment(*id),
            .published = published.value_or(now),
            .meta = {{"cve", *id}},
            .facts = {.source = SourceKind::vulnerabilityDatabase},
        });
        item.markOfficial();
        // CVSS is set only when baseScore finds a numeric score, and SSVC only when a complete
        // assessment is present.
        if (const auto score = baseScore(*cve)) {
            item.setCVSS(*score);
        }
        if (const Json* metrics = RemoteJson::object(*cve, "metrics")) {
            if (const auto ssvc = CVERecord::fromNVDMetrics(*metrics)) {
                item.setSSVC(ssvc->points, ssvc->timestamp);
            }
        }
    }
    return items;
}

} // namespace korvane
