#include "text/DateParsing.hpp"

#include "text/TextClean.hpp"

#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace korvane::DateParsing {

namespace {

using namespace std::chrono;

std::optional<TimePoint> fromSeconds(sys_seconds t, nanoseconds fraction) {
    // TimePoint counts nanoseconds and covers about 1678 to 2261; an instant outside is unusable.
    constexpr auto first = ceil<seconds>(TimePoint::min()).time_since_epoch();
    constexpr auto last = floor<seconds>(TimePoint::max()).time_since_epoch() - seconds{1};
    if (t.time_since_epoch() < first || t.time_since_epoch() > last) {
        return std::nullopt;
    }
    return TimePoint(t) + duration_cast<TimePoint::duration>(fraction);
}

std::optional<TimePoint> fromMilliseconds(double ms) {
    if (!std::isfinite(ms) || std::abs(ms) > 1e17) {
        return std::nullopt;
    }
    const milliseconds whole{std::llround(ms)};
    return fromSeconds(sys_seconds(floor<seconds>(whole)), whole - floor<seconds>(whole));
}

bool digitsAt(std::string_view s, std::size_t pos, std::size_t count, int& value) {
    if (pos + count > s.size()) {
        return false;
    }
    value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (s[i] < '0' || s[i] > '9') {
            return false;
        }
        value = value * 10 + (s[i] - '0');
    }
    return true;
}

// RFC 3339 internet date-time, with or without fractional seconds: "2025-07-21T10:11:24Z",
// "2025-07-21T10:11:24.123+02:00".
std::optional<TimePoint> parseInternetDateTime(std::string_view s) {
    int year, month, day, hour, minute, second;
    if (s.size() < 20 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' ||
        s[16] != ':' || !digitsAt(s, 0, 4, year) || !digitsAt(s, 5, 2, month) ||
        !digitsAt(s, 8, 2, day) || !digitsAt(s, 11, 2, hour) || !digitsAt(s, 14, 2, minute) ||
        !digitsAt(s, 17, 2, second)) {
        return std::nullopt;
    }
    std::size_t i = 19;
    nanoseconds fraction{0};
    if (s[i] == '.') {
        const std::size_t start = ++i;
        int64_t scale = 100'000'000;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, scale /= 10) {
            fraction += nanoseconds{(s[i] - '0') * scale}; // digits beyond nanoseconds add 0
        }
        if (i == start) {
            return std::nullopt;
        }
    }
    minutes offset{0};
    if (i + 1 == s.size() && s[i] == 'Z') {
        ++i;
    } else if (i + 6 == s.size() && (s[i] == '+' || s[i] == '-') && s[i + 3] == ':') {
        int offsetHours, offsetMinutes;
        if (!digitsAt(s, i + 1, 2, offsetHours) || !digitsAt(s, i + 4, 2, offsetMinutes) ||
            offsetHours > 23 || offsetMinutes > 59) {
            return std::nullopt;
        }
        offset = minutes{(s[i] == '-' ? -1 : 1) * (offsetHours * 60 + offsetMinutes)};
        i += 6;
    }
    const year_month_day date{std::chrono::year{year}, std::chrono::month{unsigned(month)},
                              std::chrono::day{unsigned(day)}};
    if (i != s.size() || !date.ok() || hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    const sys_seconds local = sys_days(date) + hours{hour} + minutes{minute} + seconds{second};
    return fromSeconds(local - offset, fraction);
}

// The usual RSS form, "Mon, 21 Jul 2025 10:11:24 +0000" (or GMT, UTC, or a US zone name), read
// directly: the formatters give the same instant but take microseconds, and feeds carry one per
// entry. Any other spelling (other letter case, other zone names, two-digit or far years) is left
// to them.
// The zone names the formatters read as these fixed offsets in every season and whatever the
// local zone.
std::optional<int> namedOffsetMinutes(std::string_view zone) {
    struct NamedZone {
        std::string_view name;
        int offsetMinutes;
    };
    constexpr std::array<NamedZone, 10> zones = {{
        {"GMT", 0},
        {"UTC", 0},
        {"EST", -5 * 60},
        {"EDT", -4 * 60},
        {"CST", -6 * 60},
        {"CDT", -5 * 60},
        {"MST", -7 * 60},
        {"MDT", -6 * 60},
        {"PST", -8 * 60},
        {"PDT", -7 * 60},
    }};
    for (const auto& named : zones) {
        if (named.name == zone) {
            return named.offsetMinutes;
        }
    }
    return std::nullopt;
}

std::optional<TimePoint> parseCommonMailDate(std::string_view s) {
    constexpr std::array<std::string_view, 7> weekdays = {"Mon", "Tue", "Wed", "Thu",
                                                          "Fri", "Sat", "Sun"};
    constexpr std::array<std::string_view, 12> months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Weekday, day of one or two digits, then the fixed-width rest.
    if (s.size() < 5 || s.substr(3, 2) != ", " ||
        std::find(weekdays.begin(), weekdays.end(), s.substr(0, 3)) == weekdays.end()) {
        return std::nullopt;
    }
    const std::size_t dayDigits = s.size() > 6 && s[6] != ' ' ? 2 : 1;
    const std::string_view rest = s.substr(5 + dayDigits);
    int day, year, hour, minute, second;
    if (rest.size() < 22 || rest[0] != ' ' || rest[4] != ' ' || rest[9] != ' ' || rest[12] != ':' ||
        rest[15] != ':' || rest[18] != ' ' || !digitsAt(s, 5, dayDigits, day) ||
        !digitsAt(rest, 5, 4, year) || !digitsAt(rest, 10, 2, hour) ||
        !digitsAt(rest, 13, 2, minute) || !digitsAt(rest, 16, 2, second)) {
        return std::nullopt;
    }
    const auto month = std::find(months.begin(), months.end(), rest.substr(1, 3));
    const std::string_view zone = rest.substr(19);
    int offsetMinutes = 0;
    if (zone.size() == 5 && (zone[0] == '+' || zone[0] == '-')) {
        int offsetHours, offsetMinutesPart;
        if (!digitsAt(zone, 1, 2, offsetHours) || !digitsAt(zone, 3, 2, offsetMinutesPart) ||
            offsetHours > 23 || offsetMinutesPart > 59) {
            return std::nullopt;
        }
        offsetMinutes = (zone[0] == '-' ? -1 : 1) * (offsetHours * 60 + offsetMinutesPart);
    } else if (const auto named = namedOffsetMinutes(zone)) {
        offsetMinutes = *named;
    } else {
        return std::nullopt;
    }
    if (month == months.end() || year < 1900 || year > 2199) {
        return std::nullopt;
    }
    const year_month_day date{std::chrono::year{year},
                              std::chrono::month{unsigned(month - months.begin() + 1)},
                              std::chrono::day{unsigned(day)}};
    if (!date.ok() || hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    const sys_seconds local = sys_days(date) + hours{hour} + minutes{minute} + seconds{second};
    return fromSeconds(local - minutes{offsetMinutes}, nanoseconds{0});
}

// Tried in this order; the first that reads the whole text wins.
constexpr std::array<const char16_t*, 12> patterns = {
    u"EEE, dd MMM yyyy HH:mm:ss Z",   u"EEE, d MMM yyyy HH:mm:ss Z",
    u"EEE, dd MMM yyyy HH:mm:ss zzz", u"EEE, d MMM yyyy HH:mm:ss zzz",
    u"EEE, dd MMM yyyy HH:mm Z",      u"dd MMM yyyy HH:mm:ss Z",
    u"EEE, dd MMM yy HH:mm:ss Z",     u"EEE, d MMM yy HH:mm:ss Z",
    u"yyyy-MM-dd'T'HH:mm:ss.SSS",     u"yyyy-MM-dd'T'HH:mm:ss",
    u"yyyy-MM-dd HH:mm:ss",           u"yyyy-MM-dd",
};

void require(UErrorCode status) {
    if (U_FAILURE(status)) {
        // Constant patterns and ICU's own data: a failure here is an installation defect.
        std::fprintf(stderr, "cannot build the date formats: %s\n", u_errorName(status));
        std::abort();
    }
}

// ICU formatters are not thread-safe; each fetch thread gets its own set.
struct Formatters {
    std::array<std::unique_ptr<icu::SimpleDateFormat>, patterns.size()> formats;
    // Same calendar rules as the formatters, for the two-digit-year correction.
    std::unique_ptr<icu::Calendar> utcCalendar;

    Formatters() {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale posix("en_US_POSIX");
        const std::unique_ptr<icu::TimeZone> utc(icu::TimeZone::createTimeZone(u"UTC"));
        for (std::size_t i = 0; i < patterns.size(); ++i) {
            const icu::UnicodeString pattern(patterns[i]);
            formats[i] = std::make_unique<icu::SimpleDateFormat>(pattern, posix, status);
            require(status);
            formats[i]->setLenient(false);
            // The other forms carry their own zone and keep the default one.
            if (pattern.startsWith(u"yyyy")) {
                formats[i]->setTimeZone(*utc);
            }
        }
        utcCalendar = std::make_unique<icu::GregorianCalendar>(*utc, posix, status);
        require(status);
    }
};

Formatters& formatters() {
    thread_local Formatters instance;
    return instance;
}

// No number of the forms has more than 9 digits (a fraction of a second at most), and ICU must not
// see a longer one: reading a fractional second, it divides by ten to the power of the surplus
// digits computed in 32 bits, which overflows from 13 digits on and is zero from 35, a division by
// zero that kills the process (ICU 72). It counts any decimal digit, not only ASCII ones.
bool hasOverlongNumber(const icu::UnicodeString& text) {
    constexpr int longest = 9;
    int run = 0;
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
        run = u_isdigit(text.char32At(i)) ? run + 1 : 0;
        if (run > longest) {
            return true;
        }
    }
    return false;
}

// A year below 100 is a two-digit year read literally; move it to this century.
std::optional<TimePoint> withCentury(UDate date, icu::Calendar& utc) {
    UErrorCode status = U_ZERO_ERROR;
    utc.setTime(date, status);
    if (utc.get(UCAL_YEAR, status) <= 99) {
        utc.add(UCAL_YEAR, 2000, status);
        date = utc.getTime(status);
    }
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return fromMilliseconds(date);
}

} // namespace

std::optional<TimePoint> parse(std::string_view text) {
    const std::string_view s = TextClean::trimmed(text);
    if (s.empty()) {
        return std::nullopt;
    }
    if (auto instant = parseInternetDateTime(s)) {
        return instant;
    }
    if (auto instant = parseCommonMailDate(s)) {
        return instant;
    }
    const icu::UnicodeString u =
        icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), int32_t(s.size())));
    if (hasOverlongNumber(u)) {
        return std::nullopt;
    }
    Formatters& f = formatters();
    for (const auto& format : f.formats) {
        icu::ParsePosition position(0);
        const UDate date = format->parse(u, position);
        if (position.getErrorIndex() < 0 && position.getIndex() == u.length()) {
            return withCentury(date, *f.utcCalendar);
        }
    }
    return std::nullopt;
}

} // namespace korvane::DateParsing
