// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <vector>

#include "screens/Calculator.h"

// Answers spread over the two-digit numbers the keypad can type: one answer is
// no better a guess than another, and a random two-key guess is right 1 in 81.
TEST(GateQuestion, AnswersAreTwoDigitKeypadProductsOfSmallFactors) {
  const std::vector<int> expected{12, 14, 15, 16, 18, 21, 24, 25, 27, 28, 32, 35,
                                  36, 42, 45, 48, 49, 54, 56, 63, 64, 72, 81};
  EXPECT_EQ(Calculator::Answers(), expected);
  for (int answer : Calculator::Answers()) {
    const auto pairs = Calculator::FactorPairs(answer);
    ASSERT_FALSE(pairs.empty()) << answer;
    for (auto [first, second] : pairs) {
      EXPECT_EQ(first * second, answer);
      EXPECT_TRUE(first >= 2 && first <= 9 && second >= 2 && second <= 9) << first << " x " << second;
    }
  }
  EXPECT_EQ(Calculator::FactorPairs(24), (std::vector<std::pair<int, int>>{{3, 8}, {4, 6}, {6, 4}, {8, 3}}));
  EXPECT_TRUE(Calculator::FactorPairs(11).empty());
}
