/*
 * Turns the HIBP breach list into press items for breaches added within the last seven days. fetch
 * downloads the list and passes the body, with the clock's current time, to parse. parse rejects
 * anything but an array of objects and filters breaches by date, record count and the fabricated
 * and spam-list flags. It builds one item per remaining breach, with the count digit-grouped by
 * Grouping in the title.
 */
#include "ingestion/sources/HIBPSource.hpp"

#include "fetch/FetchErrors.hpp"
#include "fetch/HTTP.hpp"
#include "fetch/URL.hpp"
#include "ingestion/sources/RemoteJson.hpp"
#include "text/DateParsing.hpp"
#include "text/TextClean.hpp"

#include <unicode/numfmt.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace korvane {

namespace {

constexpr auto window = std::chrono::days{7};

// "PwnCount": 0 when it is missing, absent when it is not a non-negative integer (the parser
// keeps those as unsigned), since a count read as 0 would be a wrong fact.
std::optional<std::uint64_t> recordCount(const Json& breach) {
    const auto found = breach.find("PwnCount");
    // A missing count is taken as zero, so such a breach still appears, titled with 0 accounts
    // exposed.
    if (found == breach.end()) {
        return 0;
    }
    if (!found->is_number_unsigned()) {
        return std::nullopt;
    }
    return found->get<std::uint64_t>();
}

// Digits grouped the en_US way (1,000,000).
class Grouping {
public:
    Grouping() {
        UErrorCode status = U_ZERO_ERROR;
        // A failed ICU instance leaves m_format empty, and format then falls back to the plain
        // digits.
        m_format.reset(icu::NumberFormat::createInstance(icu::Locale("en_US"), status));
        if (U_FAILURE(status)) {
            m_format.reset();
        }
    }

    // The plain digits when ICU cannot format them.
    std::string format(const std::string& digits) const {
        if (!m_format) {
            return digits;
        }
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeString text;
        // The count is passed as decimal text; "1234567" becomes "1,234,567".
        m_format->format(icu::StringPiece(digits), text, nullptr, status);
        if (U_FAILURE(status)) {
            return digits;
        }
        std::string out;
        return text.toUTF8String(out);
    }

private:
    std::unique_ptr<icu::NumberFormat> m_format;
};

} // namespace

HIBPSource::HIBPSource(const Endpoints& endpoints)
    : m_breachesURL(endpoints.hibp + "/api/v3/breaches")
    , m_site(endpoints.hibpSite) {}

std::vector<RawItem> HIBPSource::fetch(const FetchContext& context) const {
    const std::string body = HTTP::get(m_breachesURL, "application/json", 18, context.stop);
    return RemoteJson::readFetched(m_breachesURL, body,
                                   [&] { return parse(body, context.clock.now()); });
}

std::vector<RawItem> HIBPSource::parse(std::string_view body, TimePoint now) const {
    const Json document = RemoteJson::parse(body);
    if (!RemoteJson::isArrayOfObjects(document)) {
        throw HTTPError("Unexpected HIBP response");
    }
    const TimePoint windowStart = now - window;
    // One formatter is built per call and shared by all breaches of the list.
    const Grouping grouping;
    std::vector<RawItem> items;
    for (const Json& breach : document) {
        const std::string* name = RemoteJson::string(breach, "Name");
        const std::string* addedText = RemoteJson::string(breach, "AddedDate");
        const auto added = addedText != nullptr ? DateParsing::parse(*addedText) : std::nullopt;
        const auto records = recordCount(breach);
        // A breach added exactly at windowStart is kept; one with an unreadable date or a count
        // that is not a non-negative integer is dropped.
        if (name == nullptr || !added || *added < windowStart || !records ||
            RemoteJson::isTrue(breach, "IsFabricated") ||
            RemoteJson::isTrue(breach, "IsSpamList")) {
            continue;
        }
        // Without a Title the Name is used in the item title; without a Description the summary
        // comes from empty text.
        const std::string* title = RemoteJson::string(breach, "Title");
        const std::string* description = RemoteJson::string(breach, "Description");
        RawItem& item = items.emplace_back(RawItem{
            .id = "hibp:" + *name,
            .sourceID = fixedID,
            .sourceName = fixedName,
            .tier = SourceTier::press,
            .title = (title != nullptr ? *title : *name) + " data breach: " +
                     grouping.format(std::to_string(*records)) + " accounts exposed",
            .summary = TextClean::plain(description != nullptr ? *description : "", 400),
            .url = m_site + "/Breach/" + URL::encodePathSegment(*name),
            .published = *added,
            .meta = {{"victim", *name}},
        });
        item.setRecords(*records);
    }
    return items;
}

} // namespace korvane
