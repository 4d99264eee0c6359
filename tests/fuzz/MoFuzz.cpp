// SPDX-License-Identifier: GPL-3.0-or-later
// Compiled message catalogues, and plural rules on their own: whatever loads
// gives each count one of its forms, and a rule that parses picks a form
// inside nplurals for every count. The first byte picks the form of input.
#include <string>

#include "FuzzSupport.h"
#include "engine/Catalog.h"

namespace fuzz {

int FuzzMo(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const unsigned long counts[] = {0, 1, 2, 3, 5, 11, 21, 101, 1000001, ~0ul};
  if (data[0] % 2 == 0) {
    engine::PluralRule rule;
    const bool ok = rule.Parse(rest);
    FUZZ_CHECK(rule.Count() >= 1 && rule.Count() <= 16, "count");
    for (unsigned long n : counts) {
      const int form = rule.FormFor(n);
      FUZZ_CHECK(form >= 0 && form < rule.Count(), "form " + std::to_string(form));
      if (!ok) FUZZ_CHECK(form == (n == 1 ? 0 : 1) || rule.Count() == 1, "a refused rule is the English one");
    }
    return 0;
  }
  engine::Catalog c;
  std::string error;
  const bool loaded = c.LoadMoData(rest, &error);
  FUZZ_CHECK(loaded || (c.Empty() && !error.empty()), "a refused catalogue is empty and says why");
  for (unsigned long n : counts) {
    const std::string text = c.GetPlural("puzzle", "puzzles", n);
    FUZZ_CHECK(!text.empty(), "a plural text");
    const int form = c.Plural().FormFor(n);
    FUZZ_CHECK(form >= 0 && form < c.Plural().Count(), "form");
  }
  (void)c.Get("Settings");
  return 0;
}

}  // namespace fuzz

BIMSY_FUZZ_TARGET(fuzz::FuzzMo)
