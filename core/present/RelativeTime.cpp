/*
 * Formats dates for display with ICU in the given locale. formatIn picks the largest unit of the
 * table that fits the signed offset and hands a truncated count to ICU's relative formatter;
 * format and spoken differ only in short against long style. historyDate and clockTime switch at
 * one day between relative text or a time of day and a pattern with day and month, which formatted
 * renders with SimpleDateFormat.
 */
#include "present/RelativeTime.hpp"

#include "text/LocaleID.hpp"

#include <cmath>
#include <stdexcept>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

namespace korvane::RelativeTime {

namespace {

// One candidate unit: its length in seconds and the ICU unit it is named with.
struct Unit {
    double seconds;
    URelativeDateTimeUnit unit;
};

// Largest first; months and years are counted as 30 and 365 days.
constexpr Unit units[] = {
    {365.0 * 86400, UDAT_REL_UNIT_YEAR}, {30.0 * 86400, UDAT_REL_UNIT_MONTH},
    {7.0 * 86400, UDAT_REL_UNIT_WEEK},   {86400, UDAT_REL_UNIT_DAY},
    {3600, UDAT_REL_UNIT_HOUR},          {60, UDAT_REL_UNIT_MINUTE},
};

constexpr double secondsPerDay = 86400;

icu::Locale localeOf(std::string_view localeID) {
    return icu::Locale::createFromName(LocaleID::toIcu(localeID).c_str());
}

std::string utf8(const icu::UnicodeString& text) {
    std::string result;
    return text.toUTF8String(result);
}

// ICU takes milliseconds since the epoch; a formatter that cannot be built gives an empty string,
// not an error.
std::string formatted(TimePoint date, const char16_t* pattern, std::string_view localeID) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::SimpleDateFormat format(icu::UnicodeString(pattern), localeOf(localeID), status);
    if (U_FAILURE(status)) {
        return {};
    }
    icu::UnicodeString text;
    format.format(secondsSinceEpoch(date) * 1000.0, text);
    return utf8(text);
}

std::string formatIn(UDateRelativeDateTimeFormatterStyle style, TimePoint date, TimePoint now,
                     std::string_view localeID) {
    // The offset keeps its sign, so one path serves past and future, while units are compared by
    // size. An offset of 5400 seconds is under a day but at least an hour, giving 1 hour; one of
    // 42.7 seconds stays in seconds as 42.
    const double offset = secondsBetween(now, date);
    double value = std::trunc(offset);
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    for (const auto& candidate : units) {
        if (std::fabs(offset) >= candidate.seconds) {
            value = std::trunc(offset / candidate.seconds);
            unit = candidate.unit;
            break;
        }
    }
    if (value == 0) {
        // "0 sec. ago" rather than "in 0 sec." for a date that is now.
        value = -0.0;
    }
    UErrorCode status = U_ZERO_ERROR;
    // A new formatter is built on each call; passing no number format leaves ICU's default one.
    const icu::RelativeDateTimeFormatter formatter(localeOf(localeID), nullptr, style,
                                                   UDISPCTX_CAPITALIZATION_NONE, status);
    icu::UnicodeString text;
    formatter.formatNumeric(value, unit, text, status);
    // Unlike formatted, a failure here throws, naming ICU's error code.
    if (U_FAILURE(status)) {
        throw std::runtime_error(std::string("relative time formatting failed: ") +
                                 u_errorName(status));
    }
    return utf8(text);
}

} // namespace

std::string format(TimePoint date, TimePoint now, std::string_view localeID) {
    return formatIn(UDAT_STYLE_SHORT, date, now, localeID);
}

std::string spoken(TimePoint date, TimePoint now, std::string_view localeID) {
    return formatIn(UDAT_STYLE_LONG, date, now, localeID);
}

std::string historyDate(TimePoint date, TimePoint now, std::string_view localeID) {
    // An age of 23 hours gives the relative text; 25 hours gives day and month.
    if (secondsBetween(date, now) < secondsPerDay) {
        return format(date, now, localeID);
    }
    return formatted(date, u"d MMM", localeID);
}

std::string clockTime(TimePoint date, TimePoint now, std::string_view localeID) {
    // The same one-day cutoff chooses between the time alone and day, month and time.
    return formatted(date, secondsBetween(date, now) < secondsPerDay ? u"HH:mm" : u"d MMM, HH:mm",
                     localeID);
}

} // namespace korvane::RelativeTime
