/*
 * Checks that DateParsing::parse turns a feed's date text into an optional time point. It accepts
 * RFC 3339 forms, mail forms with numeric offsets or zone names, and zoneless forms, which are
 * read as UTC. Anything else is absent, including impossible calendar dates, trailing text and
 * overlong numbers. A random sweep compares the fast mail-form reading with the formatter path,
 * and a threaded run checks that parallel calls give the serial answers.
 */
#include "text/DateParsing.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <thread>
#include <vector>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

// An input and the time it must parse to; an empty expected value means the input must be
// rejected.
struct Case {
    const char* input;
    std::optional<TimePoint> expected;
};

} // namespace

TEST(DateParsingTest, readsTheFormsFeedsUse) {
    // Many cases reach this instant through different zones. 12:41:24+02:30 minus 2:30 gives
    // 10:11:24, 06:11:24 EDT plus 4 hours and 05:11:24 EST plus 5 hours give the same, and 12:11
    // +0200 with no seconds lands 24 seconds earlier. A fraction longer than nine digits is cut,
    // not rounded: .12345678987... keeps 123456789ns.
    const TimePoint july21 = utcTime(2025, 7, 21, 10, 11, 24);
    const std::vector<Case> cases = {
        // RFC 3339, with and without fraction, Z or an offset with a colon
        {"2025-07-21T10:11:24Z", july21},
        {"2025-07-21T10:11:24.5Z", july21 + 500ms},
        {"2025-07-21T10:11:24.123456789Z", july21 + 123456789ns},
        {"2025-07-21T10:11:24.12345678987654321Z", july21 + 123456789ns},
        {"2025-07-21T12:41:24+02:30", july21},
        {"2025-07-21T06:11:24.250-04:00", july21 + 250ms},
        // mail forms
        {"Mon, 21 Jul 2025 10:11:24 +0000", july21},
        {"21 Jul 2025 10:11:24 +0000", july21},
        {"Mon, 21 Jul 2025 06:11:24 -0400", july21},
        {"  Mon, 21 Jul 2025 10:11:24 GMT\r\n", july21},
        {"Mon, 21 Jul 2025 06:11:24 EDT", july21},
        {"Mon, 21 Jul 2025 05:11:24 EST", july21},
        {"Mon, 1 Jan 2024 10:00:00 +0000", utcTime(2024, 1, 1, 10)},
        {"Mon, 21 Jul 2025 12:11 +0200", july21 - 24s},
        // forms without a zone are UTC
        {"2024-01-05", utcTime(2024, 1, 5)},
        {"2024-01-05 10:00:00", utcTime(2024, 1, 5, 10)},
        {"2024-01-05T10:00:00", utcTime(2024, 1, 5, 10)},
        {"2023-03-14T17:00:52.340", utcTime(2023, 3, 14, 17, 0, 52) + 340ms},
        // two-digit years
        {"Mon, 01 Jan 24 10:00:00 +0000", utcTime(2024, 1, 1, 10)},
        {"0024-01-05", utcTime(2024, 1, 5)},
        {"1999-12-31", utcTime(1999, 12, 31)},
    };
    // Each input is printed beside a failing comparison.
    for (const auto& c : cases) {
        EXPECT_EQ(DateParsing::parse(c.input), c.expected) << c.input;
    }
}

TEST(DateParsingTest, anythingElseIsAbsent) {
    // Each entry fails for a different reason. They include blank text, words, a month-first
    // order, a zoneless mail form, a fraction on a spaced form, 29 February in a non-leap year,
    // hour 24, an empty fraction, trailing words, 30 February and a year out of range.
    for (const char* input : {
             "",
             "   \n",
             "yesterday",
             "Jul 23, 2025 00:00:00-0500", // no form has the month first
             "02 Jul 2025 13:14:54",       // no zone and no weekday
             "2025-07-24 10:00:00.123456", // the whole text must match
             "2025-02-29T10:00:00Z",
             "2025-07-21T24:00:00Z",
             "2025-07-21T10:11:24.Z",
             "2025-07-21T10:11:24+02:00 trailing",
             "2024-02-30",
             "3000-01-01", // beyond what a time point holds
             // numbers longer than any form has; ICU's fraction reading divides by zero on these
             "2014-11-24T15:59:00.88888888888888888888888888888888888888802p14",
             "2014-11-24T15:59:00.\u0668\u0668\u0668\u0668\u0668\u0668\u0668\u0668\u0668\u0668"
             "\u0668\u0668\u0668\u0668\u0668\u0668\u0668\u0668\u0668\u0668\u0668\u0668\u0668"
             "\u0668\u0668\u0668\u0668\u0668\u0668\u0668\u0668\u0668\u0668\u0668\u0668x",
             "\xFF"
             "2025-07-21",
         }) {
        // nullopt, not an exception, is the answer for every one of these.
        EXPECT_EQ(DateParsing::parse(input), std::nullopt) << input;
    }
}

// The usual mail form is read without the formatters; the formatters must agree. A weekday in
// lower case is still theirs to read.
TEST(DateParsingTest, usualMailFormAgreesWithTheFormatters) {
    // The sweep mixes valid and invalid fields on purpose. Days run 0 to 32, hours 0 to 24,
    // minutes and seconds 0 to 60, and offsets include +2400 and +0060, so rejected texts are
    // compared as well as accepted ones. pick(n) returns 0 to n-1.
    const std::vector<const char*> weekdays = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    const std::vector<const char*> months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::vector<const char*> zones = {
        "+0000", "-0400", "+0530", "+2359", "-2359", "+2400", "+0060", "GMT", "UTC", "Z",
        "EST",   "EDT",   "CST",   "CDT",   "MST",   "MDT",   "PST",   "PDT", "IST", "BST"};
    const std::vector<int> years = {1899, 1900, 1970, 2024, 2025, 2100, 2199, 2200};
    std::mt19937 random(42);
    const auto pick = [&](std::size_t size) {
        return std::uniform_int_distribution<std::size_t>(0, size - 1)(random);
    };
    for (int round = 0; round < 5000; ++round) {
        char text[64];
        const int day = int(pick(33));
        // Half the texts zero-pad the day and half do not, so both day widths go through each
        // path.
        std::snprintf(text, sizeof text,
                      pick(2) ? "%s, %02d %s %d %02d:%02d:%02d %s"
                              : "%s, %d %s %d %02d:%02d:%02d %s",
                      weekdays[pick(weekdays.size())], day, months[pick(months.size())],
                      years[pick(years.size())], int(pick(25)), int(pick(61)), int(pick(61)),
                      zones[pick(zones.size())]);
        std::string lower = text;
        // Only the first letter is lowered: 'M' - 'A' + 'a' gives 'm', turning "Mon" into "mon".
        // Every weekday in the list starts with a capital, so the subtraction stays within
        // letters.
        lower[0] = char(lower[0] - 'A' + 'a');
        // Fixed seed 42 keeps the 5000 texts reproducible, and ASSERT stops at the first text
        // where the two readings differ.
        ASSERT_EQ(DateParsing::parse(text), DateParsing::parse(lower)) << text;
    }
}

// The expected answers are computed first on one thread, including the absent one for "yesterday".
// Then four threads each parse 200 times, thread t starting at input t, so different inputs run at
// the same moment.
TEST(DateParsingTest, threadsParseAtTheSameTime) {
    const std::vector<const char*> inputs = {"Mon, 21 Jul 2025 10:11:24 EDT", "2024-01-05",
                                             "Mon, 01 Jan 24 10:00:00 +0000", "yesterday"};
    std::vector<std::optional<TimePoint>> expected;
    for (const char* input : inputs) {
        expected.push_back(DateParsing::parse(input));
    }
    std::vector<int> mismatches(4, 0);
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&, t] {
                for (int round = 0; round < 200; ++round) {
                    const std::size_t i = std::size_t(round + t) % inputs.size();
                    // Each thread writes only its own slot, so no lock is needed. A mismatch adds
                    // the bool 1.
                    mismatches[std::size_t(t)] += DateParsing::parse(inputs[i]) != expected[i];
                }
            });
        }
    }
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}
