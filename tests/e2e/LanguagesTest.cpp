// SPDX-License-Identifier: GPL-3.0-or-later
// Every screen in every shipped language: no text overflows its box, no
// character lacks a face, and a complete language leaves no text in English.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "app/AppComponents.h"
#include "content/Global.h"
#include "engine/Audio.h"
#include "engine/Catalog.h"
#include "engine/Engine.h"
#include "engine/Languages.h"
#include "engine/Object.h"
#include "engine/Platform.h"
#include "engine/SettingsStore.h"
#include "engine/UiElements.h"
#include "engine/UiSystem.h"
#include "engine/World.h"
#include "screens/Calculator.h"
#include "screens/KIPO_HomeScreen.h"
#include "screens/ParentCorner.h"
#include "screens/PermissionScreens.h"
#include "support/AppState.h"
#include "support/ParamName.h"
#include "support/ScreenList.h"
#include "support/TempDir.h"
#include "support/TestApp.h"

namespace {

// The msgids of a template (plural entries by their singular).
std::set<std::string> TemplateTexts(const std::string& file) {
  std::set<std::string> out;
  std::ifstream in(file);
  std::string line, cur;
  bool inId = false;
  auto unquote = [](const std::string& s) {
    std::string v;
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
  std::string shown;
  bool inTag = false;
  for (char c : marked) {
    if (c == '<') inTag = true;
    if (!inTag) shown += c;
    if (c == '>') inTag = false;
  }
  std::vector<std::string> out;
  std::string token;
  auto end = [&] {
    // Accented words, addresses and file names are not plain words.
    const bool skip = std::any_of(token.begin(), token.end(),
                                  [](char c) { return static_cast<unsigned char>(c) >= 0x80 || c == '/' || c == '@'; });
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
  end();
  return out;
}

class LanguageScreens : public ::testing::TestWithParam<std::string> {
 protected:
  void TearDown() override { testutil::ResetAppStatics(); }
};

TEST_P(LanguageScreens, EveryScreenFitsHasItsGlyphsAndIsTranslated) {
  const std::string code = GetParam();
  const auto committed = TemplateTexts(std::string(BIMSY_SOURCE_DIR) + "/po/bimsy-toddlers.pot");
  const auto current = TemplateTexts(std::string(BIMSY_BINARY_DIR) + "/po/bimsy-toddlers.pot");
  ASSERT_FALSE(current.empty());
  const auto codeTexts = CodeTexts();
  for (const std::string& screen : Screens()) {
    SCOPED_TRACE(code + " " + screen);
    testutil::ResetAppStatics();
    testutil::TempDir data("bimsy-lang");
    engine::TestAppOptions o;
    o.dataDir = data.path();
    o.registerComponents = app::RegisterAppComponents;
    engine::TestApp t(std::move(o));
    ASSERT_TRUE(t.Ok());
    t.engine().platform().SetOpenUrls(false);
    auto& languages = t.engine().languages();
    ASSERT_TRUE(languages.Set(code));
    const engine::LanguageInfo info = languages.Current();
    auto& catalog = languages.catalog();
    if (code != "en") {
      ASSERT_FALSE(catalog.Empty()) << "no catalogue for " << code;
    }
    if (info.complete) {
      for (const auto& text : committed) EXPECT_TRUE(code == "en" || catalog.Has(text)) << "untranslated: " << text;
    }
    if (screen == "Puzzles") Global::SetBundle("2001");
    ASSERT_TRUE(t.LoadScreen(screen));
    t.Step(2);
    auto& ui = t.engine().ui();
    catalog.ClearMisses();
    // Every text of the screen, shown or hidden in a panel, in its own box.
    std::vector<std::pair<engine::UiText*, engine::UiLaidOut>> texts;
    for (engine::UiCanvas* canvas : ui.Canvases()) {
      for (const auto& at : ui.Layout(*canvas, true)) {
        if (auto* text = at.object->GetComponent<engine::UiText>()) texts.emplace_back(text, at);
      }
    }
    auto check = [&](engine::UiText* text, const engine::UiLaidOut& at) {
      const auto fit = text->Measure(at);
      EXPECT_TRUE(fit.fits) << at.object->Name() << ": \"" << fit.shown << "\" needs " << fit.need.x << "x"
                            << fit.need.y << ", its box is " << fit.box.x << "x" << fit.box.y;
      if (code == "en@pseudo") {
        for (const auto& w : PlainWords(fit.shown))
          ADD_FAILURE() << at.object->Name() << ": \"" << w << "\" in \"" << fit.shown << "\" is not translated";
      }
    };
    for (const auto& [text, at] : texts) check(text, at);
    for (const auto& c : codeTexts) {
      if (screen != c.screen) continue;
      for (const auto& [text, at] : texts) {
        if (at.object->Name() != c.object) continue;
        const std::string before = text->GetText();
        for (const auto& english : c.texts) {
          if (english.size() == 1) {
            // The tip of the day by its number, as the parents' corner shows it.
            text->SetTranslatedText(engine::Tr(ParentCorner::kTipHeading) + "\r\n\r\n" +
                                    ParentCorner::ShownTip(english[0] - '0'));
          } else {
            text->SetText(english);
          }
          check(text, at);
        }
        text->SetText(before);
      }
    }
    EXPECT_TRUE(ui.fonts().MissingGlyphs().empty()) << "characters without a face on " << screen;
    if (info.complete && code != "en") {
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
  }
}

std::vector<std::string> Codes() {
  std::vector<std::string> out = {"en"};
  std::ifstream in(std::string(BIMSY_ASSET_DIR) + "/languages.json");
  const auto doc = nlohmann::json::parse(in);
  for (const auto& l : doc.at("languages")) out.push_back(l.at("code").get<std::string>());
  return out;
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, LanguageScreens, ::testing::ValuesIn(Codes()), testutil::ParamName);

}  // namespace
