/*
 * Downloads the ransomware tracker's recent-victims JSON and turns each entry that has a non-blank
 * victim and a string group into one claimed RawItem in the social tier. fetch runs parse inside
 * RemoteJson::readFetched, so a JSON syntax error becomes an HTTPError in words. parse itself
 * rejects anything but an array of objects. The date comes from "discovered", else "attackdate",
 * else the fetch time.
 */
#include "ingestion/sources/RansomwareLiveSource.hpp"

#include "fetch/FetchErrors.hpp"
#include "fetch/HTTP.hpp"
#include "ingestion/sources/RemoteJson.hpp"
#include "text/DateParsing.hpp"
#include "text/TextClean.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <optional>

namespace korvane {

namespace {

// Trims spaces and tabs at both ends. Empty or all-blank text gives an empty view, so an entry
// whose victim is blank is skipped.
std::string_view trimmedBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool allDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The tracker writes "2025-05-07 20:28:55.725458": microseconds, which no date form reads, so
// they are dropped before a second try.
std::optional<TimePoint> claimDate(std::string_view text) {
    if (auto date = DateParsing::parse(text)) {
        return date;
    }
    const std::size_t dot = text.find('.');
    // For "2025-05-07 20:28:55.725458" the dot sits at index 19 and the tail is all digits, so
    // "2025-05-07 20:28:55" is retried. A text without a dot gives npos, and a bare trailing dot
    // gives an empty tail; both return none.
    if (dot != 19 || !allDigits(text.substr(dot + 1))) {
        return std::nullopt;
    }
    return DateParsing::parse(text.substr(0, dot));
}

// The code upper-cased when it is exactly two characters long.
std::optional<std::string> countryCode(const std::string& code) {
    // The length is measured with TextClean::prefix on both sides, not by the byte count of code.
    const bool twoCharacters = TextClean::prefix(code, 2).size() == code.size() &&
                               TextClean::prefix(code, 1).size() < code.size();
    if (!twoCharacters) {
        return std::nullopt;
    }
    std::string upper;
    // The ICU root locale upper-cases with no language-specific rules.
    icu::UnicodeString::fromUTF8(code).toUpper(icu::Locale::getRoot()).toUTF8String(upper);
    return upper;
}

} // namespace

RansomwareLiveSource::RansomwareLiveSource(const Endpoints& endpoints)
    : m_name(endpoints.ransomwareTrackerName)
    , m_victimsURL(endpoints.ransomware + "/v2/recentvictims")
    , m_homePage(endpoints.ransomwareSite + "/")
    , m_kind(SourceKinds::of(fixedID, m_name)) {}

std::vector<RawItem> RansomwareLiveSource::fetch(const FetchContext& context) const {
    // The download gets an 18-second time limit.
    const std::string body = HTTP::get(m_victimsURL, "application/json", 18, context.stop);
    // body is captured by reference and outlives the call. A parse error thrown inside parse
    // surfaces as an HTTPError that names the URL's host.
    return RemoteJson::readFetched(m_victimsURL, body,
                                   [&] { return parse(body, context.clock.now()); });
}

std::vector<RawItem> RansomwareLiveSource::parse(std::string_view body, TimePoint now) const {
    const Json document = RemoteJson::parse(body);
    if (!RemoteJson::isArrayOfObjects(document)) {
        throw HTTPError("Unexpected " + m_name + " response");
    }
    std::vector<RawItem> items;
    for (const Json& entry : document) {
        const std::string* victimText = RemoteJson::string(entry, "victim");
        const std::string* group = RemoteJson::string(entry, "group");
        // A missing or non-string victim reads as empty, and the entry is then skipped.
        const std::string victim(victimText != nullptr ? trimmedBlanks(*victimText) : "");
        if (victim.empty() || group == nullptr) {
            continue;
        }
        const std::string* discovered = RemoteJson::string(entry, "discovered");
        // "attackdate" is used only when "discovered" is missing or not a string.
        const std::string* dateText =
            discovered != nullptr ? discovered : RemoteJson::string(entry, "attackdate");
        const auto published = dateText != nullptr ? claimDate(*dateText) : std::nullopt;
        Meta meta = {{"victim", victim}, {"group", *group}};
        // The country goes into meta only as a two-character code; any other value leaves the key
        // out.
        if (const std::string* country = RemoteJson::string(entry, "country")) {
            if (auto code = countryCode(*country)) {
                meta.emplace("country", std::move(*code));
            }
        }
        const std::string* url = RemoteJson::string(entry, "url");
        const std::string* description = RemoteJson::string(entry, "description");
        RawItem& item = items.emplace_back(RawItem{
            .id = fixedID + ":" + *group + ":" + victim + ":" +
                  (discovered != nullptr ? *discovered : ""),
            .sourceID = fixedID,
            .sourceName = m_name,
            .tier = SourceTier::social,
            .title = "Ransomware group " + *group + " claims attack on " + victim,
            .summary = TextClean::plain(description != nullptr ? *description : "", 400),
            .url = url != nullptr ? *url : m_homePage,
            .published = published.value_or(now),
            .meta = std::move(meta),
            .facts = {.source = m_kind},
        });
        item.markClaimed();
    }
    return items;
}

} // namespace korvane
