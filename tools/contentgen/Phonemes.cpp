// SPDX-License-Identifier: GPL-3.0-or-later
#include "Phonemes.h"

namespace contentgen {

std::string PhonemeFault(const std::string& voice, const std::string& phonemes) {
  // espeak-ng marks a word it hands to another language's rules as "(en)...(xx)".
  if (const size_t at = phonemes.find('('); at != std::string::npos) {
    const size_t end = phonemes.find(')', at);
    const std::string other = phonemes.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    if (voice.rfind(other, 0) != 0) return "switches to the " + other + " voice";
  }
  // A word with no vowel sound is read letter by letter or as bare consonants;
  // one consonant alone is a preposition that leans on the next word (pl "z", cs "v").
  static const std::string kVowels = "aeiouyAEIOUYV@3&0WQ";
  std::string word;
  auto ends = [&]() -> std::string {
    std::string w;
    w.swap(word);
    std::string letters;
    for (char c : w) {
      if (std::string("12456789',%=:;_|!-^#").find(c) == std::string::npos) letters += c;
    }
    if (letters.size() < 2) return {};
    return letters.find_first_of(kVowels) == std::string::npos ? "\"" + w + "\" has no vowel" : std::string();
  };
  for (char c : phonemes + " ") {
    if (c == ' ' || c == '\n' || c == '_' || c == '|') {
      if (auto fault = ends(); !fault.empty()) return fault;
    } else {
      word += c;
    }
  }
  return {};
}

}  // namespace contentgen
