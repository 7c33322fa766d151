#include "views/DateText.hpp"

#include "present/RelativeTime.hpp"

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

namespace korvane::DateText {

namespace {

constexpr double secondsPerDay = 86400;

QString dayAndMonth(TimePoint date) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::SimpleDateFormat format(icu::UnicodeString(u"d MMM"), icu::Locale::getDefault(),
                                       status);
    if (U_FAILURE(status)) {
        return {};
    }
    icu::UnicodeString text;
    format.format(secondsSinceEpoch(date) * 1000.0, text);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

} // namespace

QString relative(TimePoint date, TimePoint now) {
    return QString::fromStdString(RelativeTime::format(date, now));
}

QString historyDate(TimePoint date, TimePoint now) {
    if (secondsBetween(date, now) < secondsPerDay) {
        return relative(date, now);
    }
    return dayAndMonth(date);
}

} // namespace korvane::DateText
