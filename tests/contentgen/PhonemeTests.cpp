// SPDX-License-Identifier: GPL-3.0-or-later
// The build refuses praise a voice cannot say: phonemes as espeak-ng printed them.
#include <gtest/gtest.h>

#include "contentgen/Phonemes.h"

namespace {

TEST(PraisePhonemes, AVoiceSwitchOrAWordWithoutVowelsIsAFault) {
  struct Case {
    const char* voice;
    const char* text;      // what was spoken
    const char* phonemes;  // `espeak-ng -q -x -v voice text`
    bool fault;
  };
  const Case cases[] = {
      {"cmn", "太棒了", "(en)teI55f'o@55_| ba55Nf'o@55_| lE55f'aI55v(cmn)_|", true},
      {"cmn-latn-pinyin", "tai4 bang4 le5", "th'ai51_| p'a51N_| l@11_|", false},
      {"ar", "أحسنت", "?Hsnt", true},
      {"ar", "أَحْسَنْتَ", "?'aHsant,a", false},
      {"he", "מצוין!", "mtsvjn", true},
      {"ko", "정말 잘했어요!", "tS;'@NmaL tS;'aLhEs-,@jo", false},
      {"vi", "Giỏi lắm!", "z'O4j_| l'a3m_|", false},
      {"cs", "Výborně! Skvělá práce!", "v'i:boRn^e skvj'ela: pR'a:tse", false},
      {"ja", "やったね！", "jatt'ane", false},
      {"da", "Det var sjovt!", "de vA Sj'?0wt", false},  // 0 is a vowel, not a tone
      {"pl", "Jestem z ciebie dumny!", "j,EstEm_ s ts;'EbjE# d'umny", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(!contentgen::PhonemeFault(c.voice, c.phonemes).empty(), c.fault) << c.voice << " " << c.text;
  }
}

}  // namespace
