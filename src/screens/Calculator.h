#pragma once
#include <string>
#include <utility>

#include "engine/Component.h"

namespace engine {
class Object;
}

// The parental gate on "CanvasCalculator": a small multiplication question
// answered on a keypad of the digits 1 to 9. A right answer closes the gate and
// acts on Global::calculatorActionType; a wrong one warns and closes a second later.
class Calculator : public engine::Component {
 public:
  static constexpr float kWrongAnswerCloseDelay = 1.0f;

  void Configure(const nlohmann::json& settings) override;
  void Awake() override;
  void Start() override;

  void OnButton(int k);  // 1 … 9
  void OnButtonCalculatorClose();
  void GenerateNewQuestion();
  void UpdateCalcInputField();
  void EnableCanvas(const std::string& s, bool b);

  // The two factors for the draws a and b (each 0 … 10).
  static std::pair<int, int> Factors(int a, int b);

  engine::Object* calcInputText = nullptr;
  engine::Object* calcTextQuestion = nullptr;
  std::string calcInput;
  int correctAnswer = 0;
  engine::Object* TextIncorrect = nullptr;
  engine::Object* TextActionCall = nullptr;

 private:
  std::string inputTextName_ = "calcInputText";
  std::string questionTextName_ = "calcTextQuestion";
};
