// SPDX-License-Identifier: GPL-3.0-or-later
// Every screen in every shipped language: no text overflows its box, no
// character lacks a face, and a complete language leaves no text in English.
#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "content/Global.h"
#include "content/ThemeTable.h"
#include "engine/Audio.h"
#include "engine/Catalog.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/Languages.h"
#include "engine/Object.h"
#include "engine/Platform.h"
#include "engine/SettingsStore.h"
#include "engine/TextLayout.h"
#include "engine/UiElements.h"
#include "engine/UiSystem.h"
#include "engine/World.h"
#include "screens/Calculator.h"
#include "screens/FamilyCorner.h"
#include "screens/KIPO_HomeScreen.h"
#include "screens/ParentCorner.h"
#include "screens/PermissionScreens.h"
#include "store/Family.h"
#include "support/AppState.h"
#include "support/Overlaps.h"
#include "support/ParamName.h"
#include "support/ScreenApp.h"
#include "support/ScreenList.h"
#include "support/TempDir.h"
#include "support/TestApp.h"
#include "support/TextSize.h"

namespace {

// The msgids of a template (plural entries by their singular).
std::set<std::string> TemplateTexts(const std::string& file) {
  // Gathers one msgid at a time in cur. A "msgid " line starts it, quoted lines directly below
  // extend it, and a line of another kind ends the gathering, so the continuation lines of a
  // msgstr stay out. An entry of msgid "" followed by "Good " and "night" gives "Good night". A
  // msgid_plural line fails the prefix test, which includes the space.
  std::set<std::string> out;
  std::ifstream in(file);
  std::string line, cur;
  bool inId = false;
  auto unquote = [](const std::string& s) {
    std::string v;
    // Cutting between the first and the last quote drops the keyword in front. An escape other
    // than \n and \t stands for the character after the backslash, so \" gives a plain quote.
    const size_t a = s.find('"'), b = s.rfind('"');
    for (size_t i = a + 1; i < b; ++i) {
      if (s[i] == '\\' && i + 1 < b) {
        const char c = s[++i];
        v += c == 'n' ? '\n' : c == 't' ? '\t' : c;
      } else {
        v += s[i];
      }
    }
    return v;
  };
  auto flush = [&] {
    // The header entry of a template has an empty msgid and must not count as a text.
    if (!cur.empty()) out.insert(cur);
    cur.clear();
  };
  while (std::getline(in, line)) {
    if (line.rfind("msgid ", 0) == 0) {
      flush();
      cur = unquote(line);
      inId = true;
    } else if (!line.empty() && line[0] == '"' && inId) {
      cur += unquote(line);
    } else {
      inId = false;
    }
  }
  // The last entry has no msgid line after it to store it.
  flush();
  return out;
}

std::vector<std::string> Screens() {
  auto names = testutil::EveryScreen();
  names.push_back("GoodNight");  // reached only when the day's play is used up
  return names;
}

// Texts that code puts into a box of a screen, measured in that box.
struct CodeText {
  const char* screen;
  const char* object;
  std::vector<std::string> texts;
};

// A text of one character is a tip's number, not a text to show: the test builds heading and tip
// from it before measuring. Longer ones are set as they stand.
std::vector<CodeText> CodeTexts() {
  return {
      {"ParentCorner", "TextTipOfDay", {"1", "2", "3", "4", "5", "6", "7"}},
      {"Permissions",
       "TextInstructions",
       {StoragePermissionScreen::kTextQuitFirst, StoragePermissionScreen::kTextQuitLater,
        StoragePermissionScreen::kTextGranted, Permissions::kTextDenied}},
      {"TipForParents", "TextInstructions", {TipForParents::kTextDenied}},
  };
}

// Plain words of four letters or more: the pseudo-language accents every
// translated word, so one of these is a text that missed the catalogue.
std::vector<std::string> PlainWords(const std::string& marked) {
  // Tags go first, so that their names are not taken for words: "<b>Play</b> now" becomes "Play
  // now", of which "Play" is returned and "now", with three letters, is not.
  std::string shown;
  bool inTag = false;
  for (char c : marked) {
    if (c == '<') inTag = true;
    if (!inTag) shown += c;
    // Tested after the append, so the closing bracket itself is still left out.
    if (c == '>') inTag = false;
  }
  std::vector<std::string> out;
  std::string token;
  auto end = [&] {
    // Accented words, addresses and file names are not plain words.
    const bool skip = std::any_of(token.begin(), token.end(),
                                  [](char c) { return static_cast<unsigned char>(c) >= 0x80 || c == '/' || c == '@'; });
    // Only letters count towards the four, but the token is returned with its punctuation: "Stop!"
    // has four and is reported whole, "100%" has none.
    size_t letters = 0;
    for (char c : token) letters += std::isalpha(static_cast<unsigned char>(c)) ? 1 : 0;
    if (!skip && letters >= 4) out.push_back(token);
    token.clear();
  };
  for (char c : shown) {
    if (c == ' ' || c == '\n' || c == '\r')
      end();
    else
      token += c;
  }
  // The last word has no separator after it to end it.
  end();
  return out;
}

// The screen shapes every language is laid out for: a tablet held either
// way, a phone held upright, and two phones held sideways (the smaller a
// common Android size).
struct Shape {
  int width, height;
};
constexpr Shape kShapes[] = {{1024, 768}, {768, 1024}, {390, 844}, {844, 390}, {740, 360}};

// Texts known to come out under 16 px (or, on a phone, past their box), not
// laid out yet for the shape: by screen or by the start of the object's name,
// in the languages named (none named: in every one). Each is a fault to fix,
// not a rule.
struct Small {
  const char* screenOrObject;
  const char* codes;
  bool landscapeToo;
};
constexpr Small kStillSmall[] = {
    {"TextTheme", "en@pseudo ta", true},
    // About, paged on a phone: the pictures' web address is one word wider
    // than the phone's column at 16 px in these languages.
    {"TextInfoBody", "da mr", false},
    {"TextInfoKIPO", "ca en@pseudo fi ms", false},
    {"TextLimitBody", "ta", true},
    {"TextChildrenNote", "ta", false},
    {"TextRegistration", "ta", false},
};

bool StillSmall(const std::string& screen, const std::string& object, const std::string& code, bool landscape) {
  for (const Small& s : kStillSmall) {
    if (landscape && !s.landscapeToo) continue;
    const std::string what = s.screenOrObject;
    if (screen != what && object.rfind(what, 0) != 0) continue;
    const std::string codes = std::string(" ") + s.codes + " ";
    if (codes == "  " || codes.find(" " + code + " ") != std::string::npos) return true;
  }
  return false;
}

// Likewise on a phone held sideways, small or past its box (the list above
// is for the other shapes).
struct Sideways {
  const char* screenOrObject;
  const char* codes;
};
constexpr Sideways kStillSmallSideways[] = {
    // Long words and texts, shrunk to keep in their boxes.
    {"TextTheme", "bg el en@pseudo fi hu id ms nb nl ru sr ta uk"},
    {"TextInfoBody", "bg bn ca de el en@pseudo es hu id ja ko ms nb pa ro ru sr ta te tr uk ur vi zh_TW"},
    {"TextDeleteAll", "bg el en@pseudo fr sr ta"},
    {"TextParentCorner", "en@pseudo"},
    {"TextTab", "ar bg bn ca de el en@pseudo es fr hi it mr nl pa ru sr sv ta th uk ur vi"},
    {"TextCurrentTab", "ar bg bn ca de el en@pseudo es fr hi it mr nl pa ru sr sv ta th uk ur vi"},
    {"TextQuit", "ta te"},
    {"TextTipOfDay", "bg en@pseudo ro ta tr vi"},
    {"TextSessionBody", "ta"},
    {"TextInfoKIPO",
     "ar bg bn cs de el en@pseudo es fa fi fr hi hr id ja ko mr ms nl pa pl pt_BR ro ru sk sr sw ta te th tr uk ur vi "
     "zh_TW"},
    {"TextRegistration", "bg cs hr hu ro ru sk sr ta th tr uk"},
    {"TextSendMail", "bn de en@pseudo id ru ta uk vi"},
    {"TextWeb", "bn de el en@pseudo fi id ms ro ta ur vi"},
    {"TextChildrenNote", "el en@pseudo es hu it ja ru ta uk vi"},
    {"TextRemove", "bg"},
    {"TextHelpBody", "ar bn ca el en@pseudo hi id it ja ko mr ms pa pt_BR ru sr sw ta te vi zh_TW"},
    {"TextLimitBody", "el en@pseudo ja pt_BR ru ta uk vi"},
    {"TextThemeCompleted", "el es hi ja ko pa ru ta th vi zh_TW"},
    {"TextThemeName", "ar bn hi ja mr pa ta te ur vi zh_TW"},
    {"TextStepsHeadStep", "bg id ms"},
    {"TextStepsHeadTime", "ja ta te vi"},
    {"TextStepsHeadWrong", "bg fa ja pa ro ru sr ta te tr uk ur vi"},
    {"TextDayDate", "el en@pseudo fr ja ko ru ta uk vi zh_CN zh_TW"},
    {"TextPlayTimePreview", "hu nb sr ta"},
    {"TextMail", "ta"},
    {"TextPlaceholder", "vi"},
};

bool StillSmallSideways(const std::string& screen, const std::string& object, const std::string& code) {
  for (const Sideways& s : kStillSmallSideways) {
    const std::string what = s.screenOrObject;
    if (screen != what && object.rfind(what, 0) != 0) continue;
    const std::string codes = std::string(" ") + s.codes + " ";
    if (codes == "  " || codes.find(" " + code + " ") != std::string::npos) return true;
  }
  return false;
}

void PrintTo(const Shape& s, std::ostream* os) { *os << s.width << "x" << s.height; }

class LanguageScreens : public ::testing::TestWithParam<std::tuple<std::string, Shape>> {};

TEST_P(LanguageScreens, EveryScreenFitsReadsHasItsGlyphsAndIsTranslated) {
  // Plain names, not a structured binding: the lambdas below capture them.
  const std::string& code = std::get<0>(GetParam());
  const Shape& shape = std::get<1>(GetParam());
  const bool landscape = shape.width > shape.height;
  const bool sideways = shape.width >= engine::UiCanvas::kShortAspect * shape.height;
  // What a catalogue holds does not depend on the screen's shape: checked on the tablet's.
  const bool catalogue = shape.width == kShapes[0].width && shape.height == kShapes[0].height;
  const auto committed = TemplateTexts(std::string(BIMSY_SOURCE_DIR) + "/po/bimsy-toddlers.pot");
  const auto current = TemplateTexts(std::string(BIMSY_BINARY_DIR) + "/po/bimsy-toddlers.pot");
  ASSERT_FALSE(current.empty());
  const auto codeTexts = CodeTexts();
  for (const std::string& screen : Screens()) {
    SCOPED_TRACE(code + " " + screen);
    testutil::ScreenApp app({shape.width, shape.height, code});
    ASSERT_TRUE(app.Ok()) << code;
    engine::TestApp& t = app.app();
    auto& languages = t.engine().languages();
    const engine::LanguageInfo info = languages.Current();
    auto& catalog = languages.catalog();
    if (code != "en") {
      ASSERT_FALSE(catalog.Empty()) << "no catalogue for " << code;
    }
    if (info.complete && catalogue) {
      for (const auto& text : committed) EXPECT_TRUE(code == "en" || catalog.Has(text)) << "untranslated: " << text;
    }
    // The parents' corner at its fullest; home then asks who plays.
    const bool corner = screen == "ParentCorner", home = screen == "KIPO_Home";
    if (corner) app.FillFamilyAndProgress();
    ASSERT_TRUE(app.Load(screen));
    t.Step(2);
    auto& ui = t.engine().ui();
    catalog.ClearMisses();
    // Each fault once per screen, where it was first seen (a text hidden in a
    // panel is measured again on every tab).
    std::set<std::string> seen;
    auto report = [&](const std::string& where, const std::string& problem) {
      if (seen.insert(problem).second) ADD_FAILURE() << where << ": " << problem;
    };
    // A text known to come out small or past its box in this shape.
    auto known = [&](const std::string& name, bool small) {
      if (sideways) return StillSmallSideways(screen, name, code);
      return StillSmall(screen, name, code, small && landscape);
    };
    // Every text, shown or hidden in a panel, in its own box and large enough to read.
    auto texts = [&](const std::string& where) {
      testutil::ForEachText(
          t.engine(), [&](const engine::UiLaidOut& at, engine::UiText& text, const engine::UiText::Fit& fit) {
            const std::string name = at.object->Name();
            if (!fit.fits && ((landscape && !sideways) || !known(name, false)))
              report(where, name + ": \"" + fit.shown + "\" needs " + std::to_string(fit.need.x) + "x" +
                                std::to_string(fit.need.y) + ", its box is " + std::to_string(fit.box.x) + "x" +
                                std::to_string(fit.box.y));
            if (fit.pixelSize < 16 && !known(name, true))
              report(where, name + ": \"" + fit.shown.substr(0, 40) + "\" is " + std::to_string(fit.pixelSize) +
                                " px in a " + std::to_string(fit.box.x) + "x" + std::to_string(fit.box.y) + " box");
            // A text the layout marks as not translated (a language's own name) shows as it stands.
            if (code == "en@pseudo" && text.translate) {
              for (const auto& w : PlainWords(fit.shown))
                report(where, name + ": \"" + w + "\" in \"" + fit.shown + "\" is not translated");
            }
          });
    };
    // What shows runs into nothing and every control is on the screen.
    auto shown = [&](const std::string& where) {
      for (const auto& p : testutil::OverlapProblems(ui)) report(where, p);
      for (const auto& p : testutil::ControlsOffScreen(ui, shape.width, shape.height)) report(where, p);
    };
    texts(screen);
    // Texts that code puts into a box, measured in that box.
    for (const auto& c : codeTexts) {
      if (screen != c.screen) continue;
      std::vector<std::pair<engine::UiText*, engine::UiLaidOut>> boxes;
      testutil::ForEachText(
          t.engine(),
          [&](const engine::UiLaidOut& at, engine::UiText& text, const auto&) {
            if (at.object->Name() == c.object) boxes.emplace_back(&text, at);
          },
          true);
      // None where the screen has passed on (the tip, off Android).
      for (const auto& [text, at] : boxes) {
        const std::string before = text->GetText();
        for (const auto& english : c.texts) {
          if (english.size() == 1) {
            // The tip of the day by its number, as the parents' corner shows it.
            text->SetTranslatedText(engine::Tr(ParentCorner::kTipHeading) + "\r\n\r\n" +
                                    ParentCorner::ShownTip(english[0] - '0'));
          } else {
            text->SetText(english);
          }
          const auto fit = text->Measure(at);
          if (!fit.fits && !(sideways && StillSmallSideways(screen, c.object, code)))
            report(screen, c.object + std::string(": \"") + fit.shown + "\" needs " + std::to_string(fit.need.x) + "x" +
                               std::to_string(fit.need.y) + ", its box is " + std::to_string(fit.box.x) + "x" +
                               std::to_string(fit.box.y));
        }
        text->SetText(before);
      }
    }
    EXPECT_TRUE(ui.fonts().MissingGlyphs().empty()) << "characters without a face on " << screen;
    if (info.complete && code != "en" && catalogue) {
      for (const auto& miss : catalog.Misses()) {
        // A text added since the last sweep shows in English until it is translated.
        if (!committed.count(miss) && current.count(miss)) {
          std::printf("note: %s: \"%s\" is new and not yet translated\n", code.c_str(), miss.c_str());
          continue;
        }
        ADD_FAILURE() << "\"" << miss << "\" shows in English"
                      << (current.count(miss) ? "" : " (not in the template: mark it with N_ or Tr)");
      }
    }
    // After the catalogue's misses: a tab redraws translated texts.
    shown(screen);
    // The description counts the themes of the table, in every language.
    if (screen == "ParentCorner") {
      const engine::Object* about = t.world().FindAny("TextInfoKIPO");
      ASSERT_TRUE(about);
      const std::string description = about->GetComponent<engine::UiText>()->GetText();
      const std::regex count("(^|[^0-9])" + std::to_string(ThemeTable::Count()) + "([^0-9]|$)");
      EXPECT_TRUE(std::regex_search(description, count))
          << "the description does not count " << ThemeTable::Count() << " themes: " << description;
      EXPECT_EQ(description.find("%d"), std::string::npos) << description;
    }
    // The night's words are laid over the sky: longer words must not grow into the moon.
    if (screen == "GoodNight") {
      const engine::Object* moon = t.world().Find("Moon");
      ASSERT_TRUE(moon);
      for (const auto& p : testutil::TextOverPicture(ui, "TextSeeYouTomorrow", *moon)) ADD_FAILURE() << p;
    }
    // The gate, asking and then refusing (counting down where its question was).
    if (engine::Object* gate = t.world().Find("CanvasCalculator")) {
      gate->GetComponent<engine::UiCanvas>()->SetEnabled(true);
      t.Step(2);
      shown(screen + " gate");
      if (auto* calc = gate->GetComponent<Calculator>()) {
        // The last wrong answer before the gate refuses for a while.
        Global::calculatorWrongInARow = Calculator::kWrongAnswersBeforeRefusal - 1;
        const int wrong = calc->correctAnswer == 11 ? 22 : 11;
        calc->OnButton(wrong / 10);
        calc->OnButton(wrong % 10);
        t.Step(2);
        texts(screen + " gate refusing");
        shown(screen + " gate refusing");
        Global::calculatorRefusedUntil = -1.0;
        Global::calculatorWrongInARow = 0;
        t.Step(2);
      }
      gate->GetComponent<engine::UiCanvas>()->SetEnabled(false);
      t.Step(2);
    }
    if (corner) {
      for (int k = 1; k <= ::FamilyCorner::kProgressTab; ++k) {
        if (!t.TapOn("Button" + std::to_string(k))) continue;
        t.Step(2);
        texts("tab " + std::to_string(k));
        shown("tab " + std::to_string(k));
      }
      // The list of languages, each in its own name.
      ASSERT_TRUE(t.TapOn("ButtonGlobe"));
      t.Step(2);
      shown("language list");
    }
    if (home) {
      // Two children or more: home asks who plays.
      for (int i = 1; i < Family::kMaxChildren; ++i) Family::AddChild("bear", "Name " + std::to_string(i));
      KIPO_HomeScreen::AskWhoPlaysAfterGate();
      t.Step(2);
      ASSERT_NE(t.world().FindAny("CanvasChildPicker"), nullptr);
      texts("who plays");
      shown("who plays");
    }
  }
}

// The alpha of a surface, rows × columns (the surface is freed).
struct Ink {
  int w = 0, h = 0;
  std::vector<int> a;
  int At(int x, int y) const { return x >= 0 && x < w && y >= 0 && y < h ? a[static_cast<size_t>(y * w + x)] : 0; }
};
Ink Read(SDL_Surface* s) {
  Ink ink{s->w, s->h, {}};
  SDL_LockSurface(s);
  for (int y = 0; y < s->h; ++y) {
    for (int x = 0; x < s->w; ++x)
      ink.a.push_back(static_cast<int>(static_cast<Uint32*>(s->pixels)[y * s->pitch / 4 + x] >> 24));
  }
  SDL_UnlockSurface(s);
  SDL_FreeSurface(s);
  return ink;
}
// How far the best placement of `part` in `whole` is from a pixel match (0: exact).
long BestMismatch(const Ink& whole, const Ink& part) {
  long best = -1;
  for (int dy = -3 - part.h / 4; dy <= 3 + part.h / 4; ++dy) {
    for (int dx = -2; dx + part.w <= whole.w + 2; ++dx) {
      long d = 0;
      for (int y = 0; y < part.h; ++y) {
        for (int x = 0; x < part.w; ++x) d += std::abs(whole.At(dx + x, dy + y) - part.At(x, y));
      }
      if (best < 0 || d < best) best = d;
    }
  }
  return best;
}

// The Arabic Family tab's daily limits ("10 د"): drawn, each number's digits
// stand in reading order (10, not 01), found by their pixels in the label.
TEST(RightToLeft, TheArabicDailyLimitsDrawTheirDigitsInOrder) {
  testutil::ScreenApp app({1024, 768, "ar"});
  ASSERT_TRUE(app.Ok());
  engine::TestApp& t = app.app();
  ASSERT_TRUE(app.Load("ParentCorner"));
  t.Step(2);
  ASSERT_TRUE(t.TapOn("Button5"));
  t.Step(3);
  auto& ui = t.engine().ui();
  int checked = 0;
  for (engine::UiCanvas* canvas : ui.Canvases()) {
    for (const auto& at : ui.Layout(*canvas, false)) {
      const std::string name = at.object->Name();
      auto* text = at.object->GetComponent<engine::UiText>();
      if (!text || name.rfind("TextLimit", 0) != 0 || name == "TextLimitTitle" || name == "TextLimitBody") continue;
      const std::string number = name.substr(9);
      if (number == "0") continue;
      SCOPED_TRACE(name);
      const std::string shown = text->Measure(at).shown;
      ASSERT_NE(shown.find(number), std::string::npos) << shown;
      const int px = static_cast<int>(std::lround(text->size * ui.Scale()));
      const auto layout = engine::LayoutText(ui.fonts(), shown, px, 0);
      ASSERT_EQ(layout.lines.size(), 1u);
      const Ink label = Read(engine::RenderText(ui.fonts(), layout, px, {layout.width, layout.height},
                                                engine::TextAlign::Left, engine::TextVAlign::Top));
      // The number alone, shaped left to right straight from its face.
      int face = -1;
      for (const auto& r : layout.lines[0].runs) {
        if (r.text.find(number[0]) != std::string::npos) face = r.face;
      }
      ASSERT_GE(face, 0);
      TTF_Font* f = ui.fonts().Get(px, false, face);
      ASSERT_NE(f, nullptr);
      auto digits = [&](const std::string& s) {
        engine::Fonts::Prepare(f, s, false);
        return Read(TTF_RenderUTF8_Blended(f, s.c_str(), SDL_Color{255, 255, 255, 255}));
      };
      const std::string backwards(number.rbegin(), number.rend());
      const long right = BestMismatch(label, digits(number));
      const long wrong = BestMismatch(label, digits(backwards));
      EXPECT_LT(right * 4, wrong) << "\"" << shown << "\": " << number << " differs by " << right << ", " << backwards
                                  << " by " << wrong;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 5);  // 10, 20, 30, 45 and 60 minutes
}

// A locale finds its shipped language: Chinese by its script, another
// country's variant of a language, the first of the user's list that ships.
TEST(LocaleMatch, EachLocaleFindsItsLanguage) {
  testutil::ScreenApp app;
  ASSERT_TRUE(app.Ok());
  engine::TestApp& t = app.app();
  auto& languages = t.engine().languages();
  const std::pair<const char*, const char*> cases[] = {
      {"zh_TW.UTF-8", "zh_TW"}, {"zh_HK", "zh_TW"}, {"zh-Hant", "zh_TW"}, {"zh-Hant-HK", "zh_TW"}, {"zh_MO", "zh_TW"},
      {"zh_CN.UTF-8", "zh_CN"}, {"zh_SG", "zh_CN"}, {"zh", "zh_CN"},      {"zh-Hans-TW", "zh_CN"}, {"de_AT", "de"},
      {"pt-PT", "pt_BR"},       {"C", nullptr},     {"xx_YY", nullptr},
  };
  for (const auto& [locale, code] : cases) {
    const auto* l = languages.Match(locale);
    EXPECT_EQ(l ? l->code : std::string("none"), code ? std::string(code) : std::string("none")) << locale;
  }
  // The first of the user's languages that ships wins.
  t.engine().platform().SetPreferredLocales({"xx", "C", "fr_CA", "de"});
  ASSERT_TRUE(languages.Choose(""));
  EXPECT_EQ(languages.Current().code, "fr");
}

TEST(LocaleNumbers, NumbersAndDaysAreWrittenAsTheLanguageWritesThem) {
  testutil::ResetAppStatics();
  testutil::TempDir data("bimsy-numbers");
  engine::TestAppOptions o;
  o.dataDir = data.path();
  engine::TestApp t(std::move(o));
  ASSERT_TRUE(t.Ok());
  auto& languages = t.engine().languages();
  struct Case {
    const char* code;
    double value;
    const char* decimal;
    const char* day;
  };
  const Case cases[] = {
      {"en", 0.6, "0.6", "1"}, {"de", 0.6, "0,6", "1"},   {"pt_BR", 12.26, "12,3", "1"},
      {"fr", 3.0, "3", "1"},   {"ja", 0.6, "0.6", "1日"}, {"zh_TW", 1.04, "1", "1日"},
  };
  for (const auto& c : cases) {
    if (!languages.Set(c.code)) continue;  // a language not shipped yet
    EXPECT_EQ(languages.Decimal(c.value, 1), c.decimal) << c.code;
    EXPECT_EQ(languages.DayOfMonth(1), c.day) << c.code;
  }
}

std::vector<std::string> Codes() {
  // English is put in by hand and the others come from languages.json, so a language added there
  // gets its own test case without a change here.
  std::vector<std::string> out = {"en"};
  std::ifstream in(std::string(BIMSY_ASSET_DIR) + "/languages.json");
  const auto doc = nlohmann::json::parse(in);
  for (const auto& l : doc.at("languages")) out.push_back(l.at("code").get<std::string>());
  return out;
}

// "de_390x844": the language, then the screen's size.
std::string LanguageAndShape(const ::testing::TestParamInfo<std::tuple<std::string, Shape>>& info) {
  const auto& [code, shape] = info.param;
  std::string n = code + "_" + std::to_string(shape.width) + "x" + std::to_string(shape.height);
  for (char& ch : n) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return n;
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, LanguageScreens,
                         ::testing::Combine(::testing::ValuesIn(Codes()), ::testing::ValuesIn(kShapes)),
                         LanguageAndShape);

// A system locale finds the shipped language that serves it: its region or
// script before the first variant of the language, old codes too.
TEST(LocaleMatch, RegionScriptAndOldCodesFindTheirLanguage) {
  testutil::ResetAppStatics();
  testutil::TempDir data("bimsy-locale");
  engine::TestAppOptions o;
  o.dataDir = data.path();
  engine::TestApp t(std::move(o));
  ASSERT_TRUE(t.Ok());
  struct Case {
    const char* locale;
    const char* code;  // "" when nothing ships for it
  };
  const Case cases[] = {
      {"zh_TW.UTF-8", "zh_TW"},
      {"zh_HK", "zh_TW"},
      {"zh-Hant", "zh_TW"},
      {"zh-Hant-HK", "zh_TW"},
      {"zh_CN", "zh_CN"},
      {"zh_SG", "zh_CN"},
      {"zh-Hans-CN", "zh_CN"},
      {"iw_IL", "he"},
      {"in_ID", "id"},
      {"no_NO", "nb"},
      {"pt_PT", "pt_BR"},
      {"C", ""},
      {"xx_YY", ""},
  };
  for (const Case& c : cases) {
    const auto* l = t.engine().languages().Match(c.locale);
    EXPECT_EQ(l ? l->code : std::string(), c.code) << c.locale;
  }
  testutil::ResetAppStatics();
}

}  // namespace
