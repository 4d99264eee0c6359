#include <gtest/gtest.h>

#include <set>

#include "screens/Calculator.h"

TEST(GateQuestion, FactorTableForEveryDraw) {
  struct Case {
    int a, b, first, second;
  };
  const Case cases[] = {
      {1, 0, 4, 4},  {1, 10, 4, 4}, {0, 4, 3, 5},  {0, 5, 3, 4},  {3, 2, 3, 5},  {9, 9, 3, 4},
      {2, 4, 5, 3},  {5, 5, 5, 5},  {10, 10, 5, 5}, {4, 0, 4, 4},  {4, 7, 4, 3},  {6, 1, 3, 4},
      {6, 6, 3, 5},  {7, 3, 4, 3},  {7, 8, 4, 4},  {8, 4, 5, 5},  {8, 5, 5, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Calculator::Factors(c.a, c.b), std::make_pair(c.first, c.second))
        << "a=" << c.a << " b=" << c.b;
  }
  // Every answer has two digits, none of them 0, so the keypad can give it.
  std::set<int> answers;
  for (int a = 0; a <= 10; ++a) {
    for (int b = 0; b <= 10; ++b) {
      auto [x, y] = Calculator::Factors(a, b);
      answers.insert(x * y);
    }
  }
  EXPECT_EQ(answers, (std::set<int>{12, 15, 16, 25}));
}
