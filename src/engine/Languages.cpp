// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Languages.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/JsonRead.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/Resources.h"
#include "engine/SettingsStore.h"
#include "engine/UiSystem.h"

namespace engine {

namespace {

// "pt-BR", "pt_BR.UTF-8", "PT_br@euro" all become "pt_BR".
std::string Normalise(const std::string& locale) {
  std::string s = locale.substr(0, locale.find_first_of(".@"));
  std::replace(s.begin(), s.end(), '-', '_');
  // Letters up to the first underscore go lower and all after it go upper, so "zh-Hant-TW" becomes
  // "zh_HANT_TW"; that is why ScriptOfLocale looks for "_HANT" in capitals. Without an underscore
  // the whole name goes lower.
  const size_t us = s.find('_');
  for (size_t i = 0; i < s.size(); ++i) {
    // toupper and tolower are undefined for negative values, which a plain char can hold.
    const auto c = static_cast<unsigned char>(s[i]);
    s[i] = static_cast<char>(us != std::string::npos && i > us ? std::toupper(c) : std::tolower(c));
  }
  return s;
}

// The script a normalised locale asks for where its language has two: "Hant"
// for zh_TW, zh_HK, zh_MO and zh_HANT…, "Hans" for other Chinese.
std::string ScriptOfLocale(const std::string& want) {
  // An empty answer tells Match that the script does not matter. The test of the third character
  // keeps out longer language codes that merely begin with "zh".
  if (want.rfind("zh", 0) != 0 || (want.size() > 2 && want[2] != '_')) return {};
  auto has = [&](const char* t) {
    // A tag counts only as a whole part: "_TW" fits "zh_TW" and "zh_TW_X" but not "zh_TWX".
    const size_t at = want.find(t);
    const size_t end = at + std::strlen(t);
    return at != std::string::npos && (end == want.size() || want[end] == '_');
  };
  if (has("_HANS")) return "Hans";  // a script named outranks the country
  for (const char* t : {"_HANT", "_TW", "_HK", "_MO"}) {
    if (has(t)) return "Hant";
  }
  return "Hans";
}

}  // namespace

Languages::Languages(Engine& engine) : engine_(engine) {}

void Languages::Load() {
  // The flag goes up before anything is read, so the lists are read once, even when a resource is
  // missing or unreadable.
  if (loaded_) return;
  loaded_ = true;
  all_.clear();
  LanguageInfo english;
  english.code = kEnglish;
  english.name = "English";
  english.script = "Latn";
  english.fonts = {"Comic Neue"};
  english.voice = "en-us";
  english.complete = true;
  // English is built in and goes in before any early return, so the list is never empty
  // afterwards; Current and the last step of Choose rely on that.
  all_.push_back(english);
  // This table is optional: without it numbers keep the point and days stay plain. Parsing runs
  // with exceptions off, so bad text gives a value that fails is_object.
  if (auto numbers = engine_.resources().ReadText("numbers")) {
    const auto doc = nlohmann::json::parse(*numbers, nullptr, false);
    if (doc.is_object() && doc.contains("decimalComma") && doc["decimalComma"].is_array()) {
      for (const auto& c : doc["decimalComma"])
        if (c.is_string()) decimalComma_.push_back(c.get<std::string>());
    }
    if (doc.is_object() && doc.contains("dayOfMonth") && doc["dayOfMonth"].is_object()) {
      for (const auto& [code, pattern] : doc["dayOfMonth"].items())
        if (pattern.is_string()) dayOfMonth_[code] = pattern.get<std::string>();
    }
  }
  auto text = engine_.resources().ReadText("languages");
  if (!text) {
    engine_.log().Warning("languages: no languages list; English only");
    return;
  }
  const auto doc = engine::ParseJsonOrDiscarded(*text);
  if (!doc.is_object() || !doc.contains("languages") || !doc["languages"].is_array()) {
    engine_.log().Warning("languages: the languages list is not readable; English only");
    return;
  }
  for (const auto& l : doc["languages"]) {
    if (!l.is_object() || !l.contains("code") || !l["code"].is_string()) continue;
    LanguageInfo info;
    info.code = l["code"].get<std::string>();
    // The first entry with a code wins, and the list cannot replace the built-in English.
    if (info.code == kEnglish || Find(info.code)) continue;
    info.name = l.value("name", info.code);
    info.script = l.value("script", std::string("Latn"));
    info.rightToLeft = l.value("rightToLeft", false);
    if (l.contains("fonts") && l["fonts"].is_array()) {
      for (const auto& f : l["fonts"]) {
        if (f.is_string()) info.fonts.push_back(f.get<std::string>());
      }
    }
    info.lineSpacing = l.value("lineSpacing", 0.0f);
    info.voice = l.value("voice", std::string());
    info.complete = l.value("complete", false);
    info.listed = l.value("listed", true);
    if (l.contains("locales") && l["locales"].is_array()) {
      for (const auto& c : l["locales"]) {
        // Stored in the same form as the wanted locale, so that Match can compare the two
        // directly.
        if (c.is_string()) info.locales.push_back(Normalise(c.get<std::string>()));
      }
    }
    all_.push_back(std::move(info));
  }
}

const std::vector<LanguageInfo>& Languages::All() {
  Load();
  return all_;
}

// Compares codes exactly, case included. It does not call Load, so it finds nothing until another
// method has loaded the list; the pointer leads into all_, which stays unchanged after that.
const LanguageInfo* Languages::Find(const std::string& code) {
  for (const auto& l : all_) {
    if (l.code == code) return &l;
  }
  return nullptr;
}

// Goes from the strictest test to the loosest: exact code, normalised code, alias, then same
// language. An unlisted language can be reached only by its exact code.
const LanguageInfo* Languages::Match(const std::string& locale) {
  Load();
  if (locale.empty()) return nullptr;
  if (const auto* exact = Find(locale)) return exact;
  const std::string want = Normalise(locale);
  const std::string lang = want.substr(0, want.find('_'));
  // "C.UTF-8" and "POSIX" are system defaults that name no language, so Choose goes on to the next
  // preferred locale.
  if (lang.empty() || lang == "c" || lang == "posix") return nullptr;
  for (const auto& l : all_) {
    if (Normalise(l.code) == want && l.listed) return &l;
  }
  // A script or region another variant stands for (zh_HK and zh_Hant_TW read zh_TW).
  for (const auto& l : all_) {
    if (!l.listed) continue;
    for (const auto& alias : l.locales) {
      // The added underscore makes the alias end at a whole part: "zh_HANT" takes in "zh_HANT_TW".
      if (want == alias || want.rfind(alias + "_", 0) == 0) return &l;
    }
  }
  // Same language, another country: the variant in the locale's script
  // (Taiwan, Hong Kong and Macao read Traditional Chinese), else the first.
  const std::string script = ScriptOfLocale(want);
  // For "de_AT" the script is empty and the first listed "de" language is returned at once. For
  // "zh_SG" it is "Hans", and the first Chinese entry is kept only in case none has that script.
  const LanguageInfo* first = nullptr;
  for (const auto& l : all_) {
    if (!l.listed || Normalise(l.code).substr(0, Normalise(l.code).find('_')) != lang) continue;
    if (script.empty() || l.script == script) return &l;
    if (!first) first = &l;
  }
  return first;
}

bool Languages::Choose(const std::string& requested) {
  Load();
  if (!requested.empty()) {
    const auto* l = Find(requested);
    if (!l) l = Match(requested);
    // Without a match Set is not reached, so the current language stays.
    return l && Set(l->code);
  }
  const std::string stored = engine_.familySettings().GetString(kSettingKey, "");
  // A stored code that is no longer shipped is passed over, and the system's locales decide
  // instead.
  if (!stored.empty() && Find(stored)) return Set(stored);
  for (const auto& locale : engine_.platform().PreferredLocales()) {
    if (const auto* l = Match(locale)) return Set(l->code);
  }
  return Set(kEnglish);
}

// Puts the code, catalogue, fonts and voice folder in step. The code is looked up before anything
// changes, so an unknown one leaves the old language whole.
bool Languages::Set(const std::string& code) {
  Load();
  const LanguageInfo* info = Find(code);
  if (!info) return false;
  current_ = info->code;
  catalog_.Clear();
  // Texts are written in English, so a text without a translation counts as a miss only in another
  // language.
  catalog_.SetRecordMisses(info->code != kEnglish);
  if (info->code != kEnglish) {
    const auto file = engine_.resources().ContentDir() / "locale" / (info->code + ".mo");
    std::string error;
    // A catalogue that fails to load does not undo the switch: the fonts and voice still change,
    // and the result is still true.
    if (!catalog_.LoadMo(file, &error)) {
      engine_.log().Warning("languages: " + info->code + ": " + error + "; texts stay in English");
    }
  }
  engine_.ui().fonts().SetLanguage(info->fonts, info->rightToLeft, info->code, info->lineSpacing);
  engine_.audio().SetVoiceLanguage(info->code == kEnglish ? "" : info->code);
  engine_.log().Info("languages: " + info->code + " (" + std::to_string(catalog_.Size()) + " texts)");
  return true;
}

// Set alone leaves the settings untouched, so a language given at start-up is not remembered; this
// writes the key that Choose reads back.
bool Languages::SetAndStore(const std::string& code) {
  if (!Set(code)) return false;
  engine_.familySettings().SetString(kSettingKey, current_);
  engine_.familySettings().Save();
  return true;
}

std::string Languages::Decimal(double value, int digits) {
  Load();
  char buf[64];
  // Digits outside 0 to 6 are brought into that range.
  std::snprintf(buf, sizeof buf, "%.*f", std::clamp(digits, 0, 6), value);
  std::string s = buf;
  // Zeros go only when there is a decimal point, so "10" keeps its zero. With two digits 2.5 is
  // "2.50" and becomes "2.5"; 3 is "3.00", loses its zeros, then the bare point.
  if (const size_t dot = s.find('.'); dot != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  // The table may name a variant or a whole language: "pt_BR" is looked up as itself and as "pt".
  const std::string base = current_.substr(0, current_.find_first_of("_@"));
  const bool comma = std::find(decimalComma_.begin(), decimalComma_.end(), current_) != decimalComma_.end() ||
                     std::find(decimalComma_.begin(), decimalComma_.end(), base) != decimalComma_.end();
  if (comma) std::replace(s.begin(), s.end(), '.', ',');
  return s;
}

std::string Languages::DayOfMonth(int day) {
  Load();
  const std::string base = current_.substr(0, current_.find_first_of("_@"));
  // The variant's own pattern comes before that of its base language; with neither, the bare
  // number is given.
  auto it = dayOfMonth_.find(current_);
  if (it == dayOfMonth_.end()) it = dayOfMonth_.find(base);
  std::string out = it == dayOfMonth_.end() ? "%d" : it->second;
  // Replaced by hand rather than used as a printf format, so other percent signs in the pattern
  // stay plain text. Only the first "%d" is filled.
  if (const size_t at = out.find("%d"); at != std::string::npos) out.replace(at, 2, std::to_string(day));
  return out;
}

const LanguageInfo& Languages::Current() {
  Load();
  if (const auto* l = Find(current_)) return *l;
  return all_.front();
}

}  // namespace engine
