#include "present/ScoreDetails.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

using namespace korvane;
using Kind = ScoreDetails::Line::Kind;

TEST(ScoreDetailsTest, linesItemiseTermsMultipliersFloorsCapsAndTotal) {
    ScoreBreakdown breakdown;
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
                  {Kind::total, "Total 80", ""},
              }));
    EXPECT_EQ(ScoreDetails::lines(ScoreBreakdown()),
              (std::vector<ScoreDetails::Line>{
                  {Kind::multipliers, "Confirmation ×1.00, region ×1.00", ""},
                  {Kind::total, "Total 0", ""},
              }));
}

TEST(ScoreDetailsTest, pointsKeepTheirSignAsPrintfWould) {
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
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ(text, "Confirmation ×1.00, region ×1.15");
}
