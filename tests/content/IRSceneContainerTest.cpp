// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <limits>
#include <locale>
#include <random>
#include <thread>

#include "content/ContentTestSupport.h"
#include "content/IRSceneContainer.h"
#include "engine/Random.h"

namespace {

using contenttest::AppStateTest;

// Comparing bits tells -0 from 0, which == treats as equal.
uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

// Floats compare by their bits, except that any NaN matches any NaN.
void ExpectSameFloat(float a, float b, const char* what) {
  // A NaN is written as plain "NaN", which cannot carry its payload bits, so only the fact that it
  // is a NaN can be expected to survive.
  if (std::isnan(a)) {
    EXPECT_TRUE(std::isnan(b)) << what;
  } else {
    EXPECT_EQ(Bits(a), Bits(b)) << what << ": " << a << " vs " << b;
  }
}

// Compares two containers field by field. The ASSERT checks guard the indexing and dereferencing
// after them; when one fails it leaves this helper, and the calling test continues with the
// failure recorded.
void ExpectSameContainer(const IRSceneContainer& a, const IRSceneContainer& b) {
  ExpectSameFloat(a.ScXGlobal, b.ScXGlobal, "scxglobal");
  ExpectSameFloat(a.ScYGlobal, b.ScYGlobal, "scyglobal");
  // A list that is absent and one that is present but empty are different states, so presence is
  // compared before size.
  ASSERT_EQ(a.maIRScenes.has_value(), b.maIRScenes.has_value());
  if (!a.maIRScenes) return;
  ASSERT_EQ(a.maIRScenes->size(), b.maIRScenes->size());
  for (size_t i = 0; i < a.maIRScenes->size(); ++i) {
    const IRScene& s = (*a.maIRScenes)[i];
    const IRScene& t = (*b.maIRScenes)[i];
    EXPECT_EQ(s.Name, t.Name);
    EXPECT_EQ(s.Difficulty, t.Difficulty);
    EXPECT_EQ(s.Bundle, t.Bundle);
    EXPECT_EQ(s.InsideBundleNum, t.InsideBundleNum);
    ExpectSameFloat(s.SmX, t.SmX, "smx");
    ExpectSameFloat(s.SmY, t.SmY, "smy");
    ASSERT_EQ(s.maIRSprites.has_value(), t.maIRSprites.has_value());
    // Both sides are known to lack the list here, which leaves nothing more to compare for this
    // scene.
    if (!s.maIRSprites) continue;
    ASSERT_EQ(s.maIRSprites->size(), t.maIRSprites->size());
    for (size_t k = 0; k < s.maIRSprites->size(); ++k) {
      const IRSprite& p = (*s.maIRSprites)[k];
      const IRSprite& q = (*t.maIRSprites)[k];
      EXPECT_EQ(p.Name, q.Name);
      EXPECT_EQ(p.Type, q.Type);
      EXPECT_EQ(p.File, q.File);
      ExpectSameFloat(p.X, q.X, "x");
      ExpectSameFloat(p.Y, q.Y, "y");
      ExpectSameFloat(p.XT, q.XT, "xt");
      ExpectSameFloat(p.YT, q.YT, "yt");
      ExpectSameFloat(p.ScX, q.ScX, "scx");
      ExpectSameFloat(p.ScY, q.ScY, "scy");
      ExpectSameFloat(p.targetscale, q.targetscale, "targetscale");
    }
  }
}

// Builds records from values that are easily lost in text: markup characters, both ends of the int
// and float ranges, negative zero, infinities, NaN, and optional strings and lists that are
// absent, empty or filled.
IRSceneContainer TrickyContainer() {
  const float inf = std::numeric_limits<float>::infinity();
  IRSceneContainer c;
  // Neither 0.1 nor one third has an exact binary form, so the written digits must be enough to
  // find the same float again.
  c.ScXGlobal = 0.1f;
  c.ScYGlobal = 1.0f / 3.0f;
  c.maIRScenes.emplace();
  IRScene a;
  a.Name = "Tom & \"Jerry\" <1> 'x'";
  // The lowest int32_t, written as a subtraction because 2147483648 by itself does not fit an int.
  a.Difficulty = -2147483647 - 1;
  a.Bundle = "2003";
  a.InsideBundleNum = "12";
  a.SmX = -0.0f;
  // The smallest positive subnormal float, which a reader that flushes tiny values to zero would
  // lose.
  a.SmY = std::numeric_limits<float>::denorm_min();
  a.maIRSprites.emplace();
  IRSprite p;
  p.Name = "bg";
  p.Type = "background";
  p.File = "Space/bg 1.png";
  p.X = std::numeric_limits<float>::max();
  p.Y = std::numeric_limits<float>::lowest();
  p.XT = 99999.0f;
  p.YT = inf;
  p.ScX = -inf;
  p.ScY = std::numeric_limits<float>::quiet_NaN();
  p.targetscale = 2.5e-3f;
  a.maIRSprites->push_back(p);
  IRSprite bare;  // no strings at all
  // 16777217 is 2^24 + 1, which a float cannot hold; the literal rounds to 16777216, and that
  // value has to come back.
  bare.X = 16777217.0f;
  a.maIRSprites->push_back(bare);
  c.maIRScenes->push_back(a);
  // Its Bundle still has a value, as a new scene draws "1" or "2"; the drawn value must be
  // written, or loading would draw another.
  IRScene b;  // no name, no sprite list
  c.maIRScenes->push_back(b);
  IRScene e;  // an empty sprite list
  e.Name = "empty";
  e.maIRSprites.emplace();
  c.maIRScenes->push_back(e);
  return c;
}

TEST_F(AppStateTest, SaveThenLoadGivesTheSameRecordsBitForBit) {
  const IRSceneContainer original = TrickyContainer();
  // Nothing here creates "sub", so Save has to make the folder itself.
  const auto file = data_.path() / "sub" / "scenes.xml";
  original.Save(file);
  const IRSceneContainer loaded = IRSceneContainer::Load(file);
  ExpectSameContainer(original, loaded);
  EXPECT_FALSE((*loaded.maIRScenes)[1].Name.has_value());
  EXPECT_FALSE((*loaded.maIRScenes)[1].maIRSprites.has_value());
  EXPECT_TRUE((*loaded.maIRScenes)[2].maIRSprites->empty());
  // Writing what was read gives the same document.
  EXPECT_EQ(loaded.ToText(), original.ToText());
}

TEST_F(AppStateTest, WrittenDocumentHasTheDocumentedShape) {
  IRSceneContainer c;
  c.ScXGlobal = 0.5f;
  c.maIRScenes.emplace();
  IRScene s;
  s.Name = "a<b";
  s.Bundle = "2001";
  s.maIRSprites.emplace();
  IRSprite p;
  p.Name = "n";
  p.Type = "dynamic";
  p.File = "f.png";
  p.X = 1000.0f;
  // One NaN among the numbers shows the spelling "NaN" inside a whole document.
  p.YT = std::numeric_limits<float>::quiet_NaN();
  s.maIRSprites->push_back(p);
  c.maIRScenes->push_back(s);
  IRScene bare;  // strings without a value are left out
  // These two strings have values in a new scene, so they must be reset to become absent. The
  // scene above keeps its empty InsideBundleNum, which is written as inside_bundle_num="": empty
  // is written, absent is left out.
  bare.Bundle.reset();
  bare.InsideBundleNum.reset();
  c.maIRScenes->push_back(bare);
  const std::string text = c.ToText();
  EXPECT_NE(text.find("<IRSceneCollection scxglobal=\"0.5\" scyglobal=\"1\">"), std::string::npos) << text;
  EXPECT_NE(text.find("<IRScene puzzle_ID=\"a&lt;b\" difficulty=\"0\" bundle_id=\"2001\" "
                      "inside_bundle_num=\"\" smx=\"300\" smy=\"300\">"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("<IRSprite name=\"n\" type=\"dynamic\" file=\"f.png\" x=\"1000\" y=\"0\" xt=\"0\" "
                      "yt=\"NaN\" scx=\"1\" scy=\"1\" targetscale=\"1\" />"),
            std::string::npos)
      << text;
  // With no sprite list at all, the scene closes itself and has no child element.
  EXPECT_NE(text.find("<IRScene difficulty=\"0\" smx=\"300\" smy=\"300\" />"), std::string::npos) << text;
}

TEST(XsdFloat, EveryFloatReadsBackFromItsShortestText) {
  // The fixed seed makes every run test the same bit patterns, so a failure can be repeated.
  std::mt19937 gen(7);
  for (int i = 0; i < 200000; ++i) {
    // Any 32 bits make some float, so subnormals, infinities and NaNs turn up as well: one pattern
    // in 256 has all exponent bits set, about 780 of these 200000. The cast is needed because the
    // generator's result type may be wider than 32 bits.
    const float f = std::bit_cast<float>(static_cast<uint32_t>(gen()));
    const std::string text = FormatXsdFloat(f);
    const auto back = ParseXsdFloat(text);
    ASSERT_TRUE(back.has_value()) << text;
    if (std::isnan(f)) {
      ASSERT_TRUE(std::isnan(*back));
      ASSERT_EQ(text, "NaN");
    } else {
      ASSERT_EQ(Bits(f), Bits(*back)) << text;
    }
  }
}

TEST(XsdFloat, WritesTheShortestForm) {
  // The shorter of plain and exponent notation is expected: 0.0025 beats 2.5e-03, while 1e20 would
  // need 21 digits in plain form and becomes "1e+20".
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {0.1f, "0.1"},
      {1000.0f, "1000"},
      {-20.0f, "-20"},
      {2.5e-3f, "0.0025"},
      {1e20f, "1e+20"},
      {-0.0f, "-0"},
      {std::numeric_limits<float>::infinity(), "INF"},
      {-std::numeric_limits<float>::infinity(), "-INF"},
      {std::numeric_limits<float>::quiet_NaN(), "NaN"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatXsdFloat(c.value), c.text);
}

TEST(XsdFloat, ReadsTheLexicalFormAndRejectsEverythingElse) {
  const float inf = std::numeric_limits<float>::infinity();
  // Numbers beyond the float range are accepted, not refused: 1e39 is above the largest float,
  // about 3.4e38, and gives infinity; 1e-50 is below the smallest subnormal and gives 0. Spaces
  // around a number are dropped, and digits may be missing on one side of the point.
  const struct {
    const char* text;
    float value;
  } good[] = {
      {"1e3", 1000.0f}, {"1E3", 1000.0f}, {"1.5", 1.5f},   {"-20", -20.0f}, {"+2.5E-3", 2.5e-3f},
      {".5", 0.5f},     {"5.", 5.0f},     {" 7 ", 7.0f},   {"INF", inf},    {"+INF", inf},
      {"-INF", -inf},   {"1e39", inf},    {"-1e39", -inf}, {"1e-50", 0.0f}, {"00012", 12.0f},
  };
  for (const auto& c : good) {
    auto v = ParseXsdFloat(c.text);
    ASSERT_TRUE(v.has_value()) << c.text;
    EXPECT_EQ(Bits(*v), Bits(c.value)) << c.text;
  }
  // Checked apart from the table, where the comparison of bits would demand one particular NaN.
  auto nan = ParseXsdFloat("NaN");
  ASSERT_TRUE(nan.has_value());
  EXPECT_TRUE(std::isnan(*nan));
  // Includes forms that C library parsers take, such as "inf", "nan", "Infinity" and "0x10", and
  // numbers followed by something left over, such as "1.5f", which a parser stopping at the first
  // bad character would read as 1.5.
  for (const char* bad : {"1,5", "", " ", "inf", "nan", "Infinity", "-NaN", "1e", "e3", ".", "+", "0x10", "1.5f", "- 1",
                          "1e3.0", "1.2.3", "1 2", "--1"}) {
    EXPECT_FALSE(ParseXsdFloat(bad).has_value()) << '"' << bad << '"';
  }
}

TEST(XsdInt, ReadsTheLexicalFormWithinRange) {
  const struct {
    const char* text;
    int32_t value;
  } good[] = {{"42", 42},  {"-7", -7}, {"+3", 3}, {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
              {" 5\n", 5}, {"007", 7}};
  // An empty optional is unequal to any number, so this also fails when the text was refused.
  for (const auto& c : good) EXPECT_EQ(ParseXsdInt(c.text), c.value) << c.text;
  // 2147483648 and -2147483649 lie one step outside the range and must be refused, not wrapped or
  // clamped.
  for (const char* bad : {"2147483648", "-2147483649", "99999999999999999999", "1.0", "", "0x1", "1e2", "+", "- 1"}) {
    EXPECT_FALSE(ParseXsdInt(bad).has_value()) << '"' << bad << '"';
  }
}

TEST_F(AppStateTest, AbsentAttributesAndListsTakeTheirDefaults) {
  // The <Other> element is passed over although it has a puzzle_ID, so two scenes remain. The
  // second shows that an unknown attribute and an unknown child do no harm.
  const auto c = IRSceneContainer::LoadFromText(
      "<IRSceneCollection>"
      "<IRScenes>"
      "<IRScene puzzle_ID='s1'><IRSprites><IRSprite name='p'/></IRSprites></IRScene>"
      "<Other puzzle_ID='not a scene'/>"
      "<IRScene unknown='9'><Extra/></IRScene>"
      "</IRScenes>"
      "</IRSceneCollection>");
  EXPECT_EQ(c.ScXGlobal, 1.0f);
  EXPECT_EQ(c.ScYGlobal, 1.0f);
  ASSERT_TRUE(c.maIRScenes.has_value());
  ASSERT_EQ(c.maIRScenes->size(), 2u);
  const IRScene& s = (*c.maIRScenes)[0];
  EXPECT_EQ(s.Name, "s1");
  EXPECT_EQ(s.Difficulty, 0);
  // Absent attributes do not all end alike: this string becomes empty, while the name of a scene
  // and the type and file of a sprite stay without a value.
  EXPECT_EQ(s.InsideBundleNum, "");
  EXPECT_EQ(s.SmX, 300.0f);
  EXPECT_EQ(s.SmY, 300.0f);
  // The default bundle is drawn at random, so either value is right.
  ASSERT_TRUE(s.Bundle.has_value());
  EXPECT_TRUE(*s.Bundle == "1" || *s.Bundle == "2") << *s.Bundle;
  ASSERT_EQ(s.maIRSprites->size(), 1u);
  const IRSprite& p = (*s.maIRSprites)[0];
  EXPECT_FALSE(p.Type.has_value());
  EXPECT_FALSE(p.File.has_value());
  EXPECT_EQ(p.X, 0.0f);
  EXPECT_EQ(p.YT, 0.0f);
  EXPECT_EQ(p.ScX, 1.0f);
  EXPECT_EQ(p.ScY, 1.0f);
  EXPECT_EQ(p.targetscale, 1.0f);
  const IRScene& t = (*c.maIRScenes)[1];
  EXPECT_FALSE(t.Name.has_value());
  EXPECT_FALSE(t.maIRSprites.has_value());

  // Without an <IRScenes> element there is no list; with an empty one there is a list of size 0.
  EXPECT_FALSE(IRSceneContainer::LoadFromText("<IRSceneCollection/>").maIRScenes.has_value());
  const auto empty = IRSceneContainer::LoadFromText("<IRSceneCollection><IRScenes/></IRSceneCollection>");
  ASSERT_TRUE(empty.maIRScenes.has_value());
  EXPECT_TRUE(empty.maIRScenes->empty());
}

TEST_F(AppStateTest, TheDefaultBundleIsOneOrTwoAndBothHappen) {
  int ones = 0, twos = 0;
  for (int i = 0; i < 200; ++i) {
    IRScene s;
    ASSERT_TRUE(s.Bundle == "1" || s.Bundle == "2") << *s.Bundle;
    (*s.Bundle == "1" ? ones : twos)++;
  }
  // An even draw would give about 100 of each with a deviation near 7, so a count of 50 or less
  // means the draw is lopsided.
  EXPECT_GT(ones, 50);
  EXPECT_GT(twos, 50);
}

// The content generator's workers drew from the engine's generator, which has no lock.
TEST_F(AppStateTest, RecordsMadeOnAnotherThreadLeaveTheEngineGeneratorAlone) {
  // This is a copy, so drawing from it does not advance the engine's own generator. If the worker
  // drew even one number from the engine, the two would be out of step in the comparison at the
  // end.
  engine::Random reference = engine().random();
  std::thread worker([] {
    for (int i = 0; i < 100; ++i) EXPECT_FALSE(IRScene().Bundle->empty());
  });
  // The worker has to be finished before the engine's generator is read, as nothing else keeps the
  // two threads apart.
  worker.join();
  EXPECT_EQ(engine().random().Next(), reference.Next());
}

TEST_F(AppStateTest, BadDocumentsFailWithTheReason) {
  // Each reason is a piece of the message, enough to show that the intended check refused the
  // document and not another one. In the U+0013 case the string is split after \x13, because a
  // following "b" would be read as another hex digit. The bytes C0 AF are an overlong form of "/",
  // which UTF-8 forbids.
  const struct {
    const char* text;
    const char* reason;
  } cases[] = {
      {"<IRSceneCollection><IRScenes></IRSceneCollection>", "well-formed"},
      {"", "well-formed"},
      {"<IRSceneContainer/>", "<IRSceneContainer>"},
      {"<IRSceneCollection scxglobal='1,5'/>", "\"scxglobal\""},
      {"<IRSceneCollection><IRScenes><IRScene difficulty='1.5'/></IRScenes></IRSceneCollection>", "\"difficulty\""},
      {"<IRSceneCollection><IRScenes><IRScene><IRSprites><IRSprite x='ten'/></IRSprites></IRScene>"
       "</IRScenes></IRSceneCollection>",
       "\"x\" of <IRSprite>"},
      // Not XML, though a lenient parser would take them.
      {"<IRSceneCollection/><IRSceneCollection/>", "more than one root"},
      {"scenes<IRSceneCollection/>", "outside the root"},
      {"<IRSceneCollection/>tail", "outside the root"},
      {"<IRSceneCollection scxglobal='2' scxglobal='3'/>", "\"scxglobal\" repeated"},
      {"<IRSceneCollection><IRScenes><IRScene puzzle_ID='Tom & Jerry'/></IRScenes></IRSceneCollection>",
       "\"puzzle_ID\" of <IRScene>"},
      {"<IRSceneCollection><IRScenes><IRScene puzzle_ID='a<b'/></IRScenes></IRSceneCollection>", "\"puzzle_ID\""},
      {"<IRSceneCollection><IRScenes><IRScene puzzle_ID='&nbsp;'/></IRScenes></IRSceneCollection>", "\"puzzle_ID\""},
      {"<IRSceneCollection><IRScenes><IRScene puzzle_ID='&#0;'/></IRScenes></IRSceneCollection>", "\"puzzle_ID\""},
      {"<IRSceneCollection>a &amp b</IRSceneCollection>", "text of <IRSceneCollection>"},
      // Taken raw, then written as "&#19;", which no reader takes.
      {"<IRSceneCollection><IRScenes><IRScene puzzle_ID='a\x13"
       "b'/></IRScenes></IRSceneCollection>",
       "U+0013 in attribute \"puzzle_ID\""},
      {"<IRSceneCollection>\x01</IRSceneCollection>", "U+0001"},
      {"<IRSceneCollection><IRScenes><IRScene bundle_id='\xef\xbf\xbe'/></IRScenes></IRSceneCollection>", "U+FFFE"},
      {"<IRSceneCollection><IRScenes><IRScene bundle_id='\xff'/></IRScenes></IRSceneCollection>", "not UTF-8"},
      {"<IRSceneCollection><IRScenes><IRScene bundle_id='\xc0\xaf'/></IRScenes></IRSceneCollection>", "not UTF-8"},
  };
  for (const auto& c : cases) {
    try {
      IRSceneContainer::LoadFromText(c.text);
      // Reached only when the load returned normally. An exception of another type is not caught
      // here and fails the test by itself.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const IRSceneError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
}

TEST_F(AppStateTest, FileErrorsReachTheCaller) {
  try {
    IRSceneContainer::Load(data_.path() / "missing.xml");
    ADD_FAILURE() << "a missing file loaded";
  } catch (const IRSceneError& e) {
    EXPECT_NE(std::string(e.what()).find("missing.xml"), std::string::npos) << e.what();
  }
  // A file stands where Save needs a folder. Unlike a folder without write permission, this fails
  // for a privileged user too.
  WriteData("blocker", "a file, not a folder");
  EXPECT_THROW(IRSceneContainer().Save(DataFile("blocker") / "scenes.xml"), IRSceneError);
}

// Writes with decimal commas, as a German or French device would.
struct CommaDecimal : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  // Groups of three digits: 12345.25 would come out as "12.345,25" if the writer followed this
  // locale.
  std::string do_grouping() const override { return "\3"; }
};

TEST_F(AppStateTest, NumbersIgnoreTheProcessLocale) {
  // The locale takes ownership of the facet, so the plain new is not a leak. The previous global
  // locale is returned and kept to be put back.
  const std::locale before = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
  // The C library's locale too, when a comma-decimal one is installed.
  std::string cBefore = std::setlocale(LC_ALL, nullptr);
  // Stops at the first locale that is installed. On a machine with none of them, only the C++
  // locale above puts the numbers to the test.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"}) {
    if (std::setlocale(LC_ALL, name)) break;
  }
  IRSceneContainer c;
  c.ScXGlobal = 1.5f;
  c.ScYGlobal = 12345.25f;
  const std::string text = c.ToText();
  // Results are collected first and checked after both locales are restored. Catching the
  // exception here keeps it from skipping the restoration, which would leave decimal commas for
  // the tests that follow.
  bool rejectedComma = false;
  try {
    IRSceneContainer::LoadFromText("<IRSceneCollection scxglobal='1,5'/>");
  } catch (const IRSceneError&) {
    rejectedComma = true;
  }
  const auto back = IRSceneContainer::LoadFromText("<IRSceneCollection scxglobal='2.5E-3' scyglobal='1e3'/>");
  // Both are process-wide, so later tests would inherit them.
  std::setlocale(LC_ALL, cBefore.c_str());
  std::locale::global(before);

  EXPECT_NE(text.find("scxglobal=\"1.5\" scyglobal=\"12345.25\""), std::string::npos) << text;
  EXPECT_TRUE(rejectedComma);
  EXPECT_EQ(back.ScXGlobal, 2.5e-3f);
  EXPECT_EQ(back.ScYGlobal, 1000.0f);
}

TEST_F(AppStateTest, StringsWithMarkupAndLineBreaksSurvive) {
  IRSceneContainer c;
  c.maIRScenes.emplace();
  IRScene s;
  // Tab, line feed and carriage return must be written as character references: a reader turns the
  // literal characters in an attribute into spaces.
  s.Name = "a&b<c>d\"e'f\tg\nh\r\ni  j";
  s.InsideBundleNum = "\xc3\xa9\xe2\x82\xac";  // non-ASCII text
  c.maIRScenes->push_back(s);
  const auto back = IRSceneContainer::LoadFromText(c.ToText());
  EXPECT_EQ((*back.maIRScenes)[0].Name, s.Name);
  EXPECT_EQ((*back.maIRScenes)[0].InsideBundleNum, s.InsideBundleNum);

  // References as another writer may spell them; literal tabs and line breaks normalise to spaces.
  const auto spelled = IRSceneContainer::LoadFromText(
      "<?xml version='1.0'?>\n<!-- scenes -->\n<IRSceneCollection><IRScenes>"
      "<IRScene puzzle_ID='&lt;&gt;&amp;&apos;&quot;&#65;&#x42;&#xe9;&#x1F600;\t\nx' bundle_id=\"&#50;001\"/>"
      "</IRScenes></IRSceneCollection>\n");
  // &#65; and &#x42; give "AB", &#xe9; becomes two UTF-8 bytes and &#x1F600; four. The two spaces
  // before "x" are the literal tab and line feed.
  EXPECT_EQ((*spelled.maIRScenes)[0].Name, "<>&'\"AB\xc3\xa9\xf0\x9f\x98\x80  x");
  EXPECT_EQ((*spelled.maIRScenes)[0].Bundle, "2001");
}

}  // namespace
