#include "screens/Calculator.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "content/Global.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Random.h"
#include "engine/World.h"
#include "screens/KIPO_HomeScreen.h"
#include "screens/SupportLinks.h"
#include "screens/UiSwitch.h"

void Calculator::Configure(const nlohmann::json& settings) {
  Component::Configure(settings);
  inputTextName_ = settings.value("calcInputText", inputTextName_);
  questionTextName_ = settings.value("calcTextQuestion", questionTextName_);
}

void Calculator::Awake() {
  // The gate's own texts first; the names may also be used elsewhere in the screen.
  auto find = [this](const std::string& name) {
    if (engine::Object* o = object().FindDescendant(name)) return o;
    return world().Find(name);
  };
  calcInputText = find(inputTextName_);
  calcTextQuestion = find(questionTextName_);
  TextIncorrect = find("TextIncorrect");
  TextActionCall = find("TextActionCall");
  if (!calcInputText || !calcTextQuestion) {
    engine().log().Warning("Calculator: missing text controls \"" + inputTextName_ + "\" / \"" +
                           questionTextName_ + "\"");
  }
  for (int k = 1; k <= 9; ++k) Register("OnButton" + std::to_string(k), [this, k] { OnButton(k); });
  Register("OnButtonCalculatorClose", [this] { OnButtonCalculatorClose(); });
}

void Calculator::Start() {
  if (TextIncorrect) TextIncorrect->SetActive(false);
  if (TextActionCall) TextActionCall->SetActive(true);
  GenerateNewQuestion();
}

std::pair<int, int> Calculator::Factors(int a, int b) {
  const bool low = b <= 4;
  switch (a) {
    case 0: case 3: case 9: return {3, low ? 5 : 4};
    case 1: return {4, 4};
    case 2: case 5: case 10: return {5, low ? 3 : 5};
    case 4: return {4, low ? 4 : 3};
    case 6: return {3, low ? 4 : 5};
    case 7: return {4, low ? 3 : 4};
    case 8: return {5, low ? 5 : 3};
    default: return {3, 5};  // a draw outside 0 … 10 cannot happen
  }
}

void Calculator::GenerateNewQuestion() {
  calcInput.clear();
  ui_switch::SetText(calcInputText, "");
  auto& random = engine().random();
  const float r1 = random.Value();
  const float r2 = random.Value();
  const int a = static_cast<int>(r1 * 10.0f);
  const int b = static_cast<int>(r2 * 10.0f);
  const auto [first, second] = Factors(a, b);
  correctAnswer = first * second;
  ui_switch::SetText(calcTextQuestion,
                     std::to_string(first) + " x " + std::to_string(second) + " = ");
}

void Calculator::OnButton(int k) {
  if (k < 1 || k > 9) return;
  calcInput += static_cast<char>('0' + k);
  UpdateCalcInputField();
}

void Calculator::UpdateCalcInputField() {
  engine().log().Info("calcInput=" + calcInput);
  if (calcInput.size() <= 2) ui_switch::SetText(calcInputText, calcInput);
  if (calcInput.size() < 2) return;

  // A long run of keys overflows an int: that is simply a wrong answer.
  int value = 0;
  const auto [end, ec] = std::from_chars(calcInput.data(), calcInput.data() + calcInput.size(), value);
  const bool right = ec == std::errc() && end == calcInput.data() + calcInput.size() &&
                     value == correctAnswer;
  if (!right) {
    if (TextActionCall) TextActionCall->SetActive(false);
    if (TextIncorrect) TextIncorrect->SetActive(true);
    Invoke("OnButtonCalculatorClose", kWrongAnswerCloseDelay);
    return;
  }

  OnButtonCalculatorClose();
  switch (Global::calculatorActionType) {
    case 0: KIPO_HomeScreen::ShowInformationScreen(); break;
    case 1: SupportLinks::OpenSupportMail(); break;
    case 2: SupportLinks::OpenMakerWebsite(); break;
    default: break;
  }
}

void Calculator::OnButtonCalculatorClose() {
  // Closes still pending from a wrong answer must not shut a gate opened afresh.
  CancelInvoke("OnButtonCalculatorClose");
  ui_switch::EnableImageOf(world(), "PanelTransparentCover", false);
  EnableCanvas("CanvasCalculator", false);
  if (TextIncorrect) TextIncorrect->SetActive(false);
  if (TextActionCall) TextActionCall->SetActive(true);
  GenerateNewQuestion();
}

void Calculator::EnableCanvas(const std::string& s, bool b) { ui_switch::EnableCanvas(world(), s, b); }
