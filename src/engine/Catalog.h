// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

// The Plural-Forms rule of a catalogue header ("nplurals=3; plural=(n%10==1 &&
// n%100!=11 ? 0 : …);"): a small C expression in n, read once.
class PluralRule {
 public:
  PluralRule();  // English: one, other
  ~PluralRule();
  PluralRule(PluralRule&&) noexcept;
  PluralRule& operator=(PluralRule&&) noexcept;

  // Reads the header value; false (and the rule unchanged) when it does not parse.
  bool Parse(const std::string& pluralForms);
  int Count() const { return count_; }
  // The form for n, always below Count().
  int FormFor(unsigned long n) const;

  struct Node;

 private:
  int count_ = 2;
  std::unique_ptr<Node> expr_;
};

// One language's texts keyed by the English text, read from a GNU gettext .mo
// file that msgfmt made from the language's .po at build time.
class Catalog {
 public:
  // Replaces what the catalogue holds; false and `error` on a malformed file
  // (the catalogue is then empty and every text shows in English).
  bool LoadMo(const std::filesystem::path& file, std::string* error = nullptr);
  bool LoadMoData(std::string_view data, std::string* error = nullptr);
  void Clear();

  // The translation, else the English text itself.
  std::string Get(const std::string& english) const;
  // The form for n of a text with a number ("%d puzzle" / "%d puzzles").
  std::string GetPlural(const std::string& one, const std::string& many, unsigned long n) const;
  bool Has(const std::string& english) const;
  bool Empty() const { return texts_.empty(); }
  size_t Size() const { return texts_.size(); }
  // A field of the catalogue's header ("Language", "Plural-Forms"), or "".
  std::string HeaderField(const std::string& name) const;
  const PluralRule& Plural() const { return plural_; }
  // Every English text the catalogue translates (plural entries by their singular).
  std::set<std::string> Texts() const;

  // While a translation is loaded, the texts with letters that were asked for
  // and not found: a text that missed the catalogue shows in English.
  const std::set<std::string>& Misses() const { return misses_; }
  void ClearMisses() { misses_.clear(); }
  // Keep counting misses even with an empty catalogue (a language that has no file).
  void SetRecordMisses(bool on) { recordMisses_ = on; }

 private:
  void Miss(const std::string& english) const;

  struct Entry {
    std::string one;                 // msgstr, or msgstr[0]
    std::vector<std::string> forms;  // plural entries only
  };
  std::unordered_map<std::string, Entry> texts_;
  std::string header_;
  PluralRule plural_;
  bool recordMisses_ = false;
  mutable std::set<std::string> misses_;
};

// The current language's translation of an English text (the text itself
// when no engine runs or the text is not in the catalogue).
std::string Tr(const std::string& english);
std::string TrN(const std::string& one, const std::string& many, unsigned long n);
// A text of several paragraphs (split at blank lines), translated paragraph
// by paragraph as the template lists them.
std::string TrParagraphs(const std::string& english);
// Marks a text for the template without translating it where it stands.
constexpr const char* N_(const char* english) { return english; }

}  // namespace engine
