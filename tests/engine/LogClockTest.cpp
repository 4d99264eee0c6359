// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Clock.h"
#include "engine/FileUtil.h"
#include "engine/Log.h"
#include "support/TestEngine.h"

namespace {

// Checks that a log line reaches a sink, the lines kept in memory and the file in the data folder,
// and that an overlong line is cut the same way in all three. A separate test drives a clock by
// hand, without an engine, to pin down how fixed, real and negative steps change its time and
// frame count.
class LogTest : public testutil::EngineTest {};

TEST_F(LogTest, LinesReachTheSinkTheMemoryAndTheFile) {
  std::vector<std::pair<engine::LogLevel, std::string>> seen;
  engine().log().AddSink([&](engine::LogLevel l, const std::string& t) { seen.emplace_back(l, t); });
  engine().log().Info("hello");
  engine().log().Warning("careful");
  engine().log().Error("!!!loadIRScene(IRScene irScene), irscene == null");
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1].first, engine::LogLevel::Warning);
  EXPECT_EQ(seen[2].first, engine::LogLevel::Error);
  EXPECT_EQ(engine().log().Count("careful"), 1u);
  EXPECT_TRUE(engine().log().Contains("irscene == null"));

  // Warnings and errors are on disk at once, in the data folder.
  const auto text = engine::ReadWholeFile(dir_.path() / "bimsy-toddlers.log").value_or("");
  EXPECT_NE(text.find("[warning] careful"), std::string::npos) << text;
  EXPECT_NE(text.find("irscene == null"), std::string::npos);
  engine().log().Clear();
  EXPECT_FALSE(engine().log().Contains("careful"));
}

// A 100 MB type name in the preference file went whole into the log (864 MB peak).
TEST_F(LogTest, AHugeLineIsCutAtAWholeCharacter) {
  std::string seen;
  engine().log().AddSink([&](engine::LogLevel, const std::string& t) { seen = t; });
  // The two bytes of one UTF-8 character straddle the limit: the first would be the last byte
  // allowed, the second one too many. The cut therefore has to fall before both.
  const std::string huge = std::string(engine::Log::kMaxLineChars - 1, 'a') + "\xc3\xa9" + std::string(100000, 'b');
  engine().log().Error(huge);
  // The number is the length before the cut: 399 + 2 + 100000 = 100401, with a limit of 400.
  const std::string cut = std::string(engine::Log::kMaxLineChars - 1, 'a') + "... (100401 bytes)";
  EXPECT_EQ(seen, cut);
  EXPECT_EQ(engine().log().Lines().back().text, cut);
  const auto text = engine::ReadWholeFile(dir_.path() / "bimsy-toddlers.log").value_or("");
  EXPECT_NE(text.find(cut + "\n"), std::string::npos);
  // The cut line takes 417 bytes, so a file under 1000 cannot also hold the full text.
  EXPECT_LT(text.size(), 1000u);
}

TEST(Clock, FixedStepsAddUpAndRealStepsAreClamped) {
  engine::Clock clock;
  clock.Advance(0.25f);
  clock.Advance(0.25f);
  EXPECT_EQ(clock.Frame(), 2u);
  EXPECT_FLOAT_EQ(clock.Time(), 0.5f);
  EXPECT_FLOAT_EQ(clock.Delta(), 0.25f);
  clock.AdvanceReal(3.0f);  // a stall is not one huge step
  EXPECT_FLOAT_EQ(clock.Delta(), engine::Clock::kMaxRealDelta);
  clock.Advance(-1.0f);  // time never runs back
  EXPECT_EQ(clock.Delta(), 0.0f);
  // 0.5 from the fixed steps plus the clamped 0.1 of the stall; the negative step adds no time but
  // still counts as the fourth frame.
  EXPECT_FLOAT_EQ(clock.Time(), 0.6f);
  EXPECT_EQ(clock.Frame(), 4u);
}

}  // namespace
