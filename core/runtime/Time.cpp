/*
 * Converts system_clock instants to and from double seconds, civil UTC dates and local minutes,
 * and writes and reads the 20-character ISO form. Parsing checks separators and digits, validates
 * the date and fields, then goes through instantOf so out-of-range years come back absent.
 */
#include "runtime/Time.hpp"

#include <ctime>

namespace korvane {

using namespace std::chrono;

double secondsSinceEpoch(TimePoint t) {
    return duration<double>(t.time_since_epoch()).count();
}

TimePoint fromSecondsSinceEpoch(double seconds) {
    // duration_cast truncates toward zero to the clock's tick.
    return TimePoint(duration_cast<system_clock::duration>(duration<double>(seconds)));
}

double secondsBetween(TimePoint a, TimePoint b) {
    return duration<double>(b - a).count();
}

int localMinuteOfDay(TimePoint t) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
    std::tm parts{};
    localtime_r(&seconds, &parts);
    // For 08:15 local time: 8 * 60 + 15 = 495.
    return parts.tm_hour * 60 + parts.tm_min;
}

TimePoint floorToSecond(TimePoint t) {
    // floor rounds down before 1970 too: -0.5 s becomes -1 s.
    return floor<std::chrono::seconds>(t);
}

std::optional<TimePoint> instantOf(sys_seconds t) {
    // ceil at the low end and floor at the high end keep every accepted whole second inside the
    // range.
    constexpr auto first = ceil<std::chrono::seconds>(TimePoint::min().time_since_epoch());
    constexpr auto last = floor<std::chrono::seconds>(TimePoint::max().time_since_epoch());
    if (t.time_since_epoch() < first || t.time_since_epoch() > last) {
        return std::nullopt;
    }
    return TimePoint(t);
}

TimePoint utcTime(int year, unsigned month, unsigned day, int hour, int minute, int second) {
    const sys_days date =
        year_month_day{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}};
    // An invalid day rolls over through sys_days: April 31 gives May 1.
    return TimePoint(date) + hours{hour} + minutes{minute} + std::chrono::seconds{second};
}

namespace IsoDate {

namespace {

void putDigits(char* out, unsigned value, int count) {
    // Writes from the right, zero-padded: 7 with count 2 gives "07"; digits beyond count are
    // dropped.
    for (int i = count - 1; i >= 0; --i) {
        out[i] = char('0' + value % 10);
        value /= 10;
    }
}

// Does no bounds check; parse has checked the length first. "2026" builds 2, 20, 202, 2026.
bool digitsAt(std::string_view text, size_t pos, size_t count, int& value) {
    value = 0;
    for (size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

} // namespace

void formatInto(TimePoint t, char* out) {
    // floor, not a cast, so an instant before 1970 goes to the earlier second and day.
    const auto secs = floor<std::chrono::seconds>(t);
    const auto days = floor<std::chrono::days>(secs);
    const year_month_day ymd{days};
    const hh_mm_ss hms{secs - days};
    // TimePoint holds the years 1678 to 2261 only, so four digits always suffice.
    putDigits(out, unsigned(int(ymd.year())), 4);
    out[4] = '-';
    putDigits(out + 5, unsigned(ymd.month()), 2);
    out[7] = '-';
    putDigits(out + 8, unsigned(ymd.day()), 2);
    out[10] = 'T';
    putDigits(out + 11, unsigned(hms.hours().count()), 2);
    out[13] = ':';
    putDigits(out + 14, unsigned(hms.minutes().count()), 2);
    out[16] = ':';
    putDigits(out + 17, unsigned(hms.seconds().count()), 2);
    out[19] = 'Z';
}

std::string format(TimePoint t) {
    // formatInto overwrites all length characters.
    std::string text(length, ' ');
    formatInto(t, text.data());
    return text;
}

std::optional<TimePoint> parse(std::string_view text) {
    // 2026-03-01T08:15:00Z
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':' || text[19] != 'Z') {
        return std::nullopt;
    }
    int y, mo, d, h, mi, s;
    if (!digitsAt(text, 0, 4, y) || !digitsAt(text, 5, 2, mo) || !digitsAt(text, 8, 2, d) ||
        !digitsAt(text, 11, 2, h) || !digitsAt(text, 14, 2, mi) || !digitsAt(text, 17, 2, s)) {
        return std::nullopt;
    }
    const year_month_day ymd{std::chrono::year{y}, std::chrono::month{unsigned(mo)},
                             std::chrono::day{unsigned(d)}};
    // ok() rejects dates such as February 30; seconds above 59, leap seconds included, are
    // rejected too.
    if (!ymd.ok() || h > 23 || mi > 59 || s > 59) {
        return std::nullopt;
    }
    // A valid date may still lie outside TimePoint's range, such as year 9999; instantOf returns
    // absent then.
    return instantOf(sys_days(ymd) + hours{h} + minutes{mi} + std::chrono::seconds{s});
}

} // namespace IsoDate

} // namespace korvane
