#include "Message.hpp"

#include <gtest/gtest.h>

using namespace korvane;

TEST(MessageTest, ArgumentsFillTheMarksInOrder) {
    EXPECT_EQ(message("Watching {} ({})", "Okta", "2 current incidents"),
              "Watching Okta (2 current incidents)");
    EXPECT_EQ(message("{} of {} sources failed", 3, std::size_t(4)), "3 of 4 sources failed");
    EXPECT_EQ(message("{}{}", "", "x"), "x");
    // Texts without marks, and marks without arguments, pass through unchanged.
    EXPECT_EQ(message("No watch terms.\n"), "No watch terms.\n");
    EXPECT_EQ(message("{} and {}", "one"), "one and {}");
    // An argument holding a mark is never filled in again.
    EXPECT_EQ(message("{} {}", "{}", "b"), "{} b");
}
