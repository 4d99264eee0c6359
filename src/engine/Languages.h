// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <map>
#include <string>
#include <vector>

#include "engine/Catalog.h"

namespace engine {

class Engine;

// A language the app ships, as assets/languages.json lists it.
struct LanguageInfo {
  std::string code;    // "de", "pt_BR", "en@pseudo": the .po file's name
  std::string name;    // in the language itself: "Deutsch"
  std::string script;  // ISO 15924: "Latn", "Cyrl", "Arab", "Deva", "Hans"
  bool rightToLeft = false;
  std::vector<std::string> fonts;  // families tried first
  // Lines this many times the letters' size apart where the face keeps more
  // (Andika's room for stacked Vietnamese marks, which Cyrillic never uses); 0: the face's own.
  float lineSpacing = 0.0f;
  std::string voice;      // espeak-ng voice of the praise clips
  bool complete = false;  // every text is translated
  bool listed = true;     // offered in the parents' corner
  // Other locale names this language serves ("zh_HK", "zh_Hant", the old "iw"),
  // before the rule that another country takes the first variant.
  std::vector<std::string> locales;
};

// The shipped languages, the current one and its catalogue. Choosing a
// language loads locale/CODE.mo from the content folder, sets the faces of the
// interface and the folder the spoken clips come from.
class Languages {
 public:
  static constexpr const char* kSettingKey = "Language";
  static constexpr const char* kEnglish = "en";

  explicit Languages(Engine& engine);

  // English first, then the list's languages in its order.
  const std::vector<LanguageInfo>& All();
  const LanguageInfo* Find(const std::string& code);
  // The best shipped language for a locale name ("de_AT", "pt-BR", "zh_CN.UTF-8"), else null.
  const LanguageInfo* Match(const std::string& locale);

  // At start-up: `requested` (--lang) if given, else the stored choice, else
  // the system's preferred locales, else English. False when `requested` is
  // not a shipped language (nothing changes then).
  bool Choose(const std::string& requested);
  // Switches now (texts redraw on their next frame). False for an unknown code.
  bool Set(const std::string& code);
  // Switches and stores the choice (the parents' corner).
  bool SetAndStore(const std::string& code);

  const LanguageInfo& Current();
  // A number with `digits` decimals as the current language writes it ("0,6"
  // in German), without a trailing ",0"; a day of the month ("1", "1日").
  std::string Decimal(double value, int digits = 1);
  std::string DayOfMonth(int day);
  Catalog& catalog() { return catalog_; }

 private:
  void Load();

  Engine& engine_;
  bool loaded_ = false;
  std::vector<LanguageInfo> all_;
  std::vector<std::string> decimalComma_;
  std::map<std::string, std::string> dayOfMonth_;
  std::string current_ = kEnglish;
  Catalog catalog_;
};

}  // namespace engine
