/*
 * Tests the itemised explanation built from a ScoreBreakdown: one line per scored term, then the
 * multipliers, floors, caps and total, and, when rules are passed, the severity thresholds. With
 * rules, floor and cap labels are turned into the score they set. Numbers are written the same way
 * whatever the C locale.
 */
#include "present/ScoreDetails.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

using namespace korvane;
using Kind = ScoreDetails::Line::Kind;

TEST(ScoreDetailsTest, linesItemiseTermsMultipliersFloorsCapsAndTotal) {
    ScoreBreakdown breakdown;
    // -2.5 shows as -2 because points rounds like printf's %.0f, which takes a half to the even
    // neighbour. Zero-point terms are still listed.
    breakdown.lines = {{"Event: Ransomware", 40}, {"Penalty", -2.5}, {"Nothing", 0}};
    breakdown.confirmationMultiplier = 1;
    breakdown.geoMultiplier = 1.15;
    breakdown.floors = {"Hospital ransomware → Critical"};
    breakdown.caps = {"Claim only (max High)"};
    breakdown.total = 79.5;
    EXPECT_EQ(ScoreDetails::lines(breakdown),
              (std::vector<ScoreDetails::Line>{
                  {Kind::term, "Event: Ransomware", "+40"},
                  {Kind::term, "Penalty", "-2"},
                  {Kind::term, "Nothing", "+0"},
                  {Kind::multipliers, "Confirmation ×1.00, region ×1.15", ""},
                  {Kind::floor, "Floor: Hospital ransomware → Critical", ""},
                  {Kind::cap, "Cap: Claim only (max High)", ""},
                  {Kind::total, "Total 79.5", ""},
              }));
    // A default breakdown still yields the multipliers line, with both multipliers at 1, and a
    // total.
    EXPECT_EQ(ScoreDetails::lines(ScoreBreakdown()),
              (std::vector<ScoreDetails::Line>{
                  {Kind::multipliers, "Confirmation ×1.00, region ×1.00", ""},
                  {Kind::total, "Total 0", ""},
              }));
}

TEST(ScoreDetailsTest, withTheRulesEachFloorAndCapSaysItsValueAndTheThresholdsFollow) {
    Rules rules;
    // Medium starts at 35, High at 60 and Critical at 85. The raised and capped values below are
    // worked from these thresholds.
    rules.thresholds = {35, 60, 85};
    Rules::Floor floor;
    floor.label = "Bank breach at home";
    floor.floor = Severity::high;
    rules.floors = {floor};
    ScoreBreakdown breakdown;
    // A floor label that matches a rule shows that rule's threshold. A label ending in → Critical
    // shows the Critical threshold, with the arrow text dropped. Any other label keeps the plain
    // Floor: prefix.
    breakdown.floors = {"Bank breach at home", "Hospital ransomware → Critical",
                        "Not in the rules"};
    // A cap ending in (max Medium) or (max High) shows one tenth below the next threshold: 60 −
    // 0.1 = 59.9 and 85 − 0.1 = 84.9. An unknown cap keeps the Cap: prefix.
    breakdown.caps = {"Vendor advisory only (max Medium)", "Claim only (max High)", "Odd cap"};
    breakdown.total = 59.9;
    const std::vector<ScoreDetails::Line> lines = ScoreDetails::lines(breakdown, &rules);
    // The first line is skipped. With no terms, it is the multipliers line.
    EXPECT_EQ(std::vector<ScoreDetails::Line>(lines.begin() + 1, lines.end()),
              (std::vector<ScoreDetails::Line>{
                  {Kind::floor, "Raised to 60: Bank breach at home", ""},
                  {Kind::floor, "Raised to 85: Hospital ransomware", ""},
                  {Kind::floor, "Floor: Not in the rules", ""},
                  {Kind::cap, "Capped at 59.9: Vendor advisory only", ""},
                  {Kind::cap, "Capped at 84.9: Claim only", ""},
                  {Kind::cap, "Cap: Odd cap", ""},
                  {Kind::total, "Total 59.9", ""},
                  {Kind::thresholds, "Medium from 35 · High from 60 · Critical from 85", ""},
              }));
}

TEST(ScoreDetailsTest, pointsKeepTheirSignAsPrintfWould) {
    // The sign stays even when the value rounds to zero, as %+.0f would print it.
    EXPECT_EQ(ScoreDetails::points(-0.4), "-0");
    EXPECT_EQ(ScoreDetails::points(0.4), "+0");
    EXPECT_EQ(ScoreDetails::points(std::nan("")), "+nan");
}

TEST(ScoreDetailsTest, numbersAreTheSameInEveryLocale) {
    // The tray app runs under the user's C locale, where printf would write "1,15".
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
    }
    ScoreBreakdown breakdown;
    breakdown.geoMultiplier = 1.15;
    const std::string text = ScoreDetails::multipliers(breakdown);
    // The locale is restored before the expectation runs, so a failure cannot leave the other
    // tests running under the German locale.
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ(text, "Confirmation ×1.00, region ×1.15");
}
