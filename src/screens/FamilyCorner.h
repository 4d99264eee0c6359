// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <nlohmann/json.hpp>
#include <string>

#include "engine/Component.h"

// The parents' corner's two family tabs, built on the corner's own layout:
// tab 5 "Family" (the children with their animal pictures and names, help
// when stuck, the daily play limit) and tab 6 "Progress" (per theme, per
// difficulty step and the last 14 days of the child playing).
class FamilyCorner : public engine::Component {
 public:
  static constexpr int kFamilyTab = 5;
  static constexpr int kProgressTab = 6;

  void Awake() override;
  void Start() override;
  void Update() override;
  // Language changes come with a tap, which brings a frame anyway.
  double IdleFor() const override { return engine::kIdleForever; }

  void BuildFamilyTab();
  void BuildProgressTab();

  void OnButtonAnimal(int i);  // the next animal for child i (0-based)
  void OnNameEdited(int i, const std::string& name);
  void OnButtonAddChild();
  // Removing asks twice: these are the three steps.
  void OnButtonRemove(int i);
  void OnButtonConfirmYes();
  void OnButtonConfirmNo();
  void OnButtonHelp(bool on);
  void OnButtonLimit(int minutes);

  // The child a removal is being asked about (-1: none) and how far it got.
  int removing = -1;
  int removeStep = 0;

 private:
  void ShowConfirm(const std::string& text, const std::string& yes);
  void HideConfirm();
  void ShowWhoseWeek();
  void Replace(const std::string& panel, const nlohmann::json& children);
  std::string shownLanguage_;
};
