// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <vector>

#include "engine/Animator.h"
#include "engine/Clock.h"
#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/Object.h"

namespace testutil {

// Notes each state a stand-in mascot's animator enters, with the game time:
// each state's first frame calls "Entered_<state>" on its object's components.
class AnimatorStateLog : public engine::Component {
 public:
  struct Entry {
    std::string state;
    double time;
  };
  void Awake() override {
    if (auto* anim = object().GetComponent<engine::Animator>()) {
      for (const auto& st : anim->States()) {
        Register("Entered_" + st.name, [this, name = st.name] {
          entries.push_back({name, engine().clock().TimeExact()});
        });
      }
    }
  }
  std::vector<Entry> entries;
};

}  // namespace testutil
