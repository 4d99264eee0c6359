// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "engine/Catalog.h"
#include "engine/Component.h"

namespace engine {
class Object;
class World;
class Engine;
}  // namespace engine

// The parental gate on "CanvasCalculator": a small multiplication question
// answered on a keypad of the digits 1 to 9. A right answer closes the gate and
// acts on Global::calculatorActionType; a wrong one warns and closes a second later.
// Three wrong answers in a row make it refuse answers for half a minute, so a
// child mashing keys does not get through.
class Calculator : public engine::Component {
 public:
  static constexpr float kWrongAnswerCloseDelay = 1.0f;
  static constexpr int kWrongAnswersBeforeRefusal = 3;
  static constexpr double kRefusalSeconds = 30.0;
  static constexpr const char* kRefusalText = engine::N_("Too many wrong answers. Please wait %d s.");
  // What a right answer does (Global::calculatorActionType); every opener sets its own.
  static constexpr int kActionInformation = 0;
  static constexpr int kActionMail = 1;
  static constexpr int kActionWeb = 2;
  static constexpr int kActionRateThisApp = 3;
  static constexpr int kActionQuit = 4;
  static constexpr int kActionGoodNight = 5;  // the night screen's grown-up choices
  static constexpr int kActionWhoPlays = 6;   // another child's turn, from the home screen

  // Opens the gate on the current screen for `action`; false when the screen has none.
  static bool Open(engine::World& world, int action);

  void Configure(const nlohmann::json& settings) override;
  void Awake() override;
  void Start() override;
  void Update() override;
  // Only a refusal's countdown moves by itself, once a second.
  double IdleFor() const override;

  void OnButton(int k);  // 1 … 9
  void OnButtonCalculatorClose();
  void GenerateNewQuestion();
  void UpdateCalcInputField();
  void EnableCanvas(const std::string& s, bool b);

  // Every answer the gate asks for: the two-digit products of two factors from
  // 2 to 9 that the keypad can type (no digit 0), smallest first.
  static const std::vector<int>& Answers();
  // The factor pairs (first, second) of one of those answers.
  static std::vector<std::pair<int, int>> FactorPairs(int answer);
  // Answers are refused until the game time Global::calculatorRefusedUntil.
  bool Refusing() const;

  engine::Object* calcInputText = nullptr;
  engine::Object* calcTextQuestion = nullptr;
  std::string calcInput;
  int correctAnswer = 0;
  engine::Object* TextIncorrect = nullptr;
  engine::Object* TextActionCall = nullptr;

 private:
  void ShowRefusal();
  static void ReadGateState(engine::Engine& eng);
  void SaveGateState();
  void EndRefusal();

  std::string incorrectText_;  // as laid out; the refusal borrows the control
  int shownSeconds_ = -1;
  std::string inputTextName_ = "calcInputText";
  std::string questionTextName_ = "calcTextQuestion";
};
