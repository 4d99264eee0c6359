// SPDX-License-Identifier: GPL-3.0-or-later
// The user's languages from the environment, in the order gettext reads it.
#include <gtest/gtest.h>

#include <map>

#include "engine/Platform.h"

namespace {

TEST(LocaleTest, TheEnvironmentIsReadAsGettextReadsIt) {
  struct Case {
    std::map<std::string, std::string> env;
    std::vector<std::string> locales;
  };
  const Case cases[] = {
      {{{"LANG", "de_DE.UTF-8"}}, {"de_DE.UTF-8"}},
      // LC_ALL outranks LC_MESSAGES, which outranks LANG.
      {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}}, {"fr_FR.UTF-8"}},
      {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}, {"LC_ALL", "pl_PL.UTF-8"}}, {"pl_PL.UTF-8"}},
      // LANGUAGE's list comes first, in its order.
      {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "zh_TW:ja::en"}}, {"zh_TW", "ja", "en", "en_US.UTF-8"}},
      // The C locale turns translations off, LANGUAGE and all.
      {{{"LANG", "C.UTF-8"}, {"LANGUAGE", "de"}}, {"C"}},
      {{{"LC_ALL", "POSIX"}, {"LANG", "de_DE"}}, {"C"}},
      // An empty variable counts as unset.
      {{{"LC_ALL", ""}, {"LANG", "it_IT"}}, {"it_IT"}},
      {{{"LANGUAGE", "de"}}, {}},
  };
  for (const auto& c : cases) {
    const auto got = engine::LocalesFromEnvironment([&](const char* name) -> const char* {
      const auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    });
    std::string env;
    for (const auto& [k, v] : c.env) env += k + "=" + v + " ";
    EXPECT_EQ(got, c.locales) << env;
  }
}

}  // namespace
