// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "engine/Catalog.h"
#include "engine/FileUtil.h"
#include "support/TempDir.h"

using engine::Catalog;
using engine::PluralRule;

namespace {

// A catalogue compiled by msgfmt, as the build makes them.
std::string Compile(const testutil::TempDir& dir, const std::string& po) {
  const auto src = dir.path() / "x.po";
  const auto mo = dir.path() / "x.mo";
  // The stream is a temporary, closed at the end of the statement, so msgfmt reads a complete
  // file.
  std::ofstream(src) << po;
  const std::string cmd = "msgfmt --check -o '" + mo.string() + "' '" + src.string() + "'";
  // A failed run is reported here but does not stop the function. If no file came of it, the
  // result is an empty string, which LoadMoData refuses as too short.
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  return engine::ReadWholeFile(mo).value_or("");
}

// A raw string, so each \n stays two characters for msgfmt to interpret. msgfmt leaves the empty
// and the fuzzy translation out of its output, which makes both of them misses in the lookups.
const char* const kPolish = R"(msgid ""
msgstr ""
"Language: pl\n"
"Content-Type: text/plain; charset=UTF-8\n"
"Plural-Forms: nplurals=3; plural=(n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);\n"

msgid "Settings"
msgstr "Ustawienia"

msgid "Line one\nline two"
msgstr "Linia pierwsza\nlinia druga"

msgid "puzzle"
msgid_plural "puzzles"
msgstr[0] "zagadka"
msgstr[1] "zagadki"
msgstr[2] "zagadek"

msgid "Untranslated"
msgstr ""

#, fuzzy
msgid "Fuzzy"
msgstr "Niepewne"
)";

}  // namespace

TEST(Catalog, ReadsWhatMsgfmtMakesWithPluralsLineBreaksAndMisses) {
  testutil::TempDir dir;
  Catalog c;
  std::string error;
  ASSERT_TRUE(c.LoadMoData(Compile(dir, kPolish), &error)) << error;
  EXPECT_EQ(c.HeaderField("Language"), "pl");
  EXPECT_EQ(c.Plural().Count(), 3);
  EXPECT_EQ(c.Get("Settings"), "Ustawienia");
  // Layouts and code write \r\n where the catalogue has \n.
  EXPECT_EQ(c.Get("Line one\r\nline two"), "Linia pierwsza\nlinia druga");
  // 12 ends in 2, but 12 % 100 lies between 10 and 19, so it takes form 2; 22 passes both
  // conditions and takes form 1. 0 is outside the endings 2 to 4 and takes form 2.
  const std::pair<unsigned long, const char*> forms[] = {
      {1, "zagadka"}, {2, "zagadki"}, {4, "zagadki"}, {5, "zagadek"}, {12, "zagadek"}, {22, "zagadki"}, {0, "zagadek"}};
  for (const auto& [n, form] : forms) EXPECT_EQ(c.GetPlural("puzzle", "puzzles", n), form) << n;
  // Checked before the lookups below, which add misses of their own.
  EXPECT_TRUE(c.Misses().empty());
  // Untranslated and fuzzy entries are not translations; texts without letters are no misses.
  EXPECT_EQ(c.Get("Untranslated"), "Untranslated");
  EXPECT_EQ(c.Get("Fuzzy"), "Fuzzy");
  EXPECT_EQ(c.Get("20"), "20");
  // With no entry, the English rule picks between the two texts given: 3 takes the plural. The
  // miss is recorded under the singular.
  EXPECT_EQ(c.GetPlural("piece", "pieces", 3), "pieces");
  EXPECT_EQ(c.Misses(), (std::set<std::string>{"Untranslated", "Fuzzy", "piece"}));
  EXPECT_EQ(c.Texts(), (std::set<std::string>{"Settings", "Line one\nline two", "puzzle"}));
}

TEST(Catalog, MalformedFilesLeaveItEmpty) {
  testutil::TempDir dir;
  const std::string good = Compile(dir, kPolish);
  ASSERT_FALSE(good.empty());
  std::string outside = good;
  // In a little-endian file, bytes 16 to 19 hold the offset of that table and byte 19 is the
  // highest, so the offset becomes at least 0x7f000000.
  outside[19] = '\x7f';          // the translations table far outside the file
  std::string badPlural = good;  // same length, so the tables still hold
  badPlural.replace(badPlural.find("plural=(n==1"), 12, "plural=(n=!1");
  // Forty bytes keep the 28-byte header but cut through the table that follows it. XXXX overwrites
  // the magic number.
  const std::pair<std::string, std::string> cases[] = {
      {"", "too short"},    {good.substr(0, 40), "outside"}, {"XXXX" + good.substr(4), "not a compiled"},
      {outside, "outside"}, {badPlural, "Plural-Forms"},
  };
  for (const auto& [data, why] : cases) {
    Catalog c;
    std::string error;
    EXPECT_FALSE(c.LoadMoData(data, &error));
    // The reason is checked as well, so a file refused for some other fault does not count.
    EXPECT_NE(error.find(why), std::string::npos) << error;
    EXPECT_TRUE(c.Empty());
    // An empty catalogue hands back the text it was asked for.
    EXPECT_EQ(c.Get("Settings"), "Settings");
  }
  Catalog c;
  EXPECT_FALSE(c.LoadMo(dir.path() / "absent.mo"));
}

// Deep or long rules overflowed the stack while parsing, evaluating or freeing.
TEST(Catalog, APluralRuleOfAnySizeIsRefusedRatherThanCrashing) {
  std::string sum = "n";
  for (int i = 0; i < 200000; ++i) sum += "+1";
  std::string ternary;
  // Each round opens a new condition in the else branch of the last one, so the nesting grows
  // without any parentheses. The 1 added below closes the chain.
  for (int i = 0; i < 20000; ++i) ternary += "n==1?0:";
  const std::string rules[] = {
      std::string(50000, '(') + "n" + std::string(50000, ')'),
      std::string(50000, '!') + "n",
      sum,
      ternary + "1",
  };
  for (const auto& rule : rules) {
    PluralRule r;
    EXPECT_FALSE(r.Parse("nplurals=2; plural=" + rule + ";")) << rule.substr(0, 20);
    // A refused rule leaves the English one in force: form 0 for 1, form 1 for other numbers.
    EXPECT_EQ(r.FormFor(1), 0);
    EXPECT_EQ(r.FormFor(5), 1);
  }
  // Long enough for any language: nested twenty deep, and a hundred terms.
  std::string hundred = "n";
  // n and 99 zeros make a hundred terms whose sum is still n, so the rule below means n!=1.
  for (int i = 0; i < 99; ++i) hundred += "+0";
  PluralRule r;
  EXPECT_TRUE(r.Parse("nplurals=2; plural=" + std::string(20, '(') + "n!=1" + std::string(20, ')') + ";"));
  // The forms checked next are those of the English fallback too, so it is the result of Parse
  // that shows the rule was accepted.
  EXPECT_TRUE(r.Parse("nplurals=2; plural=(" + hundred + ")!=1;"));
  EXPECT_EQ(r.FormFor(1), 0);
  EXPECT_EQ(r.FormFor(2), 1);
}

TEST(Catalog, PluralRulesOfTheShippedLanguages) {
  struct Case {
    const char* rule;
    std::vector<std::pair<unsigned long, int>> forms;
  };
  // The numbers sit where the conditions change. In the three-form rule 111 ends in 1, but 111 %
  // 100 is 11, so it takes form 2, while 101 takes form 0. In the six-form rule 102 leaves 2,
  // below the range 3 to 10, and falls through to form 5.
  const Case cases[] = {
      {"nplurals=2; plural=(n != 1);", {{0, 1}, {1, 0}, {2, 1}}},
      {"nplurals=2; plural=(n > 1);", {{0, 0}, {1, 0}, {2, 1}}},
      {"nplurals=1; plural=0;", {{0, 0}, {1, 0}, {7, 0}}},
      {"nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);",
       {{1, 0}, {11, 2}, {21, 0}, {3, 1}, {13, 2}, {24, 1}, {5, 2}, {111, 2}, {101, 0}}},
      {"nplurals=6; plural=(n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : n%100>=3 && n%100<=10 ? 3 : n%100>=11 ? 4 : 5);",
       {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {10, 3}, {11, 4}, {99, 4}, {100, 5}, {102, 5}, {103, 3}}},
      // A rule that names a form past nplurals is held to the last form.
      {"nplurals=2; plural=n;", {{0, 0}, {1, 1}, {5, 1}}},
      {"nplurals=2; plural=!(n<=1);", {{0, 0}, {1, 0}, {2, 1}}},
  };
  for (const auto& c : cases) {
    PluralRule r;
    // Stops at a refused rule, since the fallback would give the right forms for some cases, such
    // as n != 1.
    ASSERT_TRUE(r.Parse(c.rule)) << c.rule;
    for (const auto& [n, form] : c.forms) EXPECT_EQ(r.FormFor(n), form) << c.rule << " n=" << n;
  }
  // In order: nothing at all, no plural expression, an unclosed parenthesis, no forms, a condition
  // without its else, an operator split by a space, and a name other than n.
  for (const char* bad : {"", "nplurals=2;", "nplurals=2; plural=(n != 1", "nplurals=0; plural=0;",
                          "nplurals=2; plural=n ? 1;", "nplurals=2; plural=n < = 1;", "nplurals=2; plural=x;"}) {
    PluralRule r;
    EXPECT_FALSE(r.Parse(bad)) << bad;
    EXPECT_EQ(r.FormFor(1), 0);  // still English
    EXPECT_EQ(r.FormFor(2), 1);
  }
}
