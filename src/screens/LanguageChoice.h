// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <vector>

#include "engine/Component.h"

// The parents' language choice: a globe beside the corner's back button (on
// every tab) opens the list of offered languages, each in its own name; a tap
// switches to it and stores it. The Settings tab's language button opens the
// same list.
class LanguageChoice : public engine::Component {
 public:
  static constexpr const char* kCanvas = "CanvasLanguages";
  static constexpr int kColumns = 4;

  void Awake() override;
  double IdleFor() const override { return engine::kIdleForever; }

  void Open();
  void Close();
  void Pick(const std::string& code);
  bool IsOpen() const;
  // The codes in the list's order (the buttons "ButtonLanguagePick1"…).
  const std::vector<std::string>& Codes() const { return codes_; }

 private:
  void BuildList();
  void Highlight();
  std::vector<std::string> codes_;
};
