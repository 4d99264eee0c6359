// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/Calculator.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

#include "content/Global.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/FileUtil.h"
#include "engine/JsonRead.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Platform.h"
#include "engine/Random.h"
#include "engine/World.h"
#include "screens/GoodNight.h"
#include "screens/KIPO_HomeScreen.h"
#include "screens/SupportLinks.h"
#include "screens/UiSwitch.h"
#include "store/TimeFunctions.h"

namespace {

// The refusal and the count of wrong answers outlive the run: restarting the
// app must not give a child fresh tries. Kept for the whole data folder, as
// the gate guards every child's parents' pages.
constexpr const char* kGateFile = "gate.json";

// Wall time lets a wait be measured across runs, which the engine's clock is not used for here.
// mktime needs a tm it may normalise, hence the local copy.
double WallSeconds() {
  std::tm now = TimeFunctions::Now();
  return static_cast<double>(std::mktime(&now));
}

}  // namespace

void Calculator::ReadGateState(engine::Engine& eng) {
  // The file is read once per run; after that the values in Global are the current ones, and a
  // second read would overwrite them with older state.
  if (Global::calculatorStateRead) return;
  Global::calculatorStateRead = true;
  const auto text = engine::ReadWholeFile(eng.platform().UserDataDir() / kGateFile);
  if (!text) return;
  const auto j = engine::ParseJsonOrDiscarded(*text);
  auto number = [&](const char* key) {
    const auto it = j.is_object() ? j.find(key) : j.end();
    // A missing key, a value that is not a finite number, or a file that is not a JSON object
    // counts as 0.
    return it != j.end() && it->is_number() && std::isfinite(it->get<double>()) ? it->get<double>() : 0.0;
  };
  // Clamped while still a double, because converting a value beyond int's range would be
  // undefined.
  const double wrong = std::clamp(number("wrongInARow"), 0.0, double(kWrongAnswersBeforeRefusal));
  const double savedAt = number("savedAt");
  double left = std::clamp(number("refusedSeconds"), 0.0, kRefusalSeconds);
  // A clock set back counts as no time passed; the wait is never longer than one refusal.
  const double passed = WallSeconds() - savedAt;
  // With 20 s left at the save and 12 s gone by since, 8 s remain.
  if (passed > 0) left = std::max(0.0, left - passed);
  Global::calculatorWrongInARow = static_cast<int>(wrong);
  if (left > 0) {
    // The rest of the wait becomes a deadline on this run's engine clock, which is what Refusing
    // compares with.
    Global::calculatorRefusedUntil = eng.clock().TimeExact() + left;
    eng.log().Info("Calculator: answers still refused for " + std::to_string(static_cast<int>(std::ceil(left))) +
                   " s from the last run");
  } else if (Global::calculatorWrongInARow >= kWrongAnswersBeforeRefusal) {
    Global::calculatorWrongInARow = 0;  // the refusal is over
  }
}

void Calculator::SaveGateState() {
  // The seconds left are stored, not the deadline, which means nothing on the next run's clock.
  const double left = std::max(0.0, Global::calculatorRefusedUntil - engine().clock().TimeExact());
  const nlohmann::json j = {
      {"wrongInARow", Global::calculatorWrongInARow}, {"refusedSeconds", left}, {"savedAt", WallSeconds()}};
  std::string error;
  if (!engine::WriteFileAtomically(engine().platform().UserDataDir() / kGateFile, j.dump() + "\n", &error)) {
    // A failed write is only logged; the state in memory still holds for this run.
    engine().log().Warning("Calculator: cannot keep the gate's state: " + error);
  }
}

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
  // Remembered because ShowRefusal writes the countdown into the same control; EndRefusal puts
  // this text back.
  incorrectText_ = ui_switch::GetText(TextIncorrect);
  if (!calcInputText || !calcTextQuestion) {
    engine().log().Warning("Calculator: missing text controls \"" + inputTextName_ + "\" / \"" + questionTextName_ +
                           "\"");
  }
  ReadGateState(engine());
  // Each handler captures its own k by value. There is no key for 0, which Answers allows for.
  for (int k = 1; k <= 9; ++k) Register("OnButton" + std::to_string(k), [this, k] { OnButton(k); });
  Register("OnButtonCalculatorClose", [this] { OnButtonCalculatorClose(); });
}

void Calculator::Start() {
  if (TextIncorrect) TextIncorrect->SetActive(false);
  if (TextActionCall) TextActionCall->SetActive(true);
  GenerateNewQuestion();
  // A refusal may still be running from the last run or from an earlier gate, so it must show at
  // once.
  if (Refusing()) ShowRefusal();
}

void Calculator::Update() {
  // A negative shownSeconds_ means that no countdown is on display.
  if (shownSeconds_ < 0) return;
  if (Refusing()) {
    ShowRefusal();  // counts the seconds down
  } else {
    EndRefusal();
  }
}

double Calculator::IdleFor() const {
  if (shownSeconds_ < 0) return engine::kIdleForever;
  const double left = Global::calculatorRefusedUntil - engine().clock().TimeExact();
  // The time until the shown number must change: with 12.3 s left and 13 on display, that is 12.3
  // - 12 = 0.3 s.
  return std::max(0.0, left - (shownSeconds_ - 1));
}

const std::vector<int>& Calculator::Answers() {
  static const std::vector<int> answers = [] {
    std::vector<int> list;
    for (int p = 10; p <= 99; ++p) {
      // Multiples of ten are left out because the keys have no 0: 12 is in the list, 20 is not,
      // and 11 has no factor pair. Two digits are required, since an answer is judged at the
      // second key.
      if (p % 10 != 0 && !FactorPairs(p).empty()) list.push_back(p);
    }
    return list;
  }();
  return answers;
}

// The order of the factors counts: 12 gives 2 x 6, 3 x 4, 4 x 3 and 6 x 2, while 49 gives only 7 x
// 7.
std::vector<std::pair<int, int>> Calculator::FactorPairs(int answer) {
  std::vector<std::pair<int, int>> pairs;
  for (int first = 2; first <= 9; ++first) {
    if (answer % first == 0 && answer / first >= 2 && answer / first <= 9) {
      pairs.emplace_back(first, answer / first);
    }
  }
  return pairs;
}

bool Calculator::Refusing() const { return engine().clock().TimeExact() < Global::calculatorRefusedUntil; }

void Calculator::ShowRefusal() {
  // Rounded up, so the last fraction of a second still shows as 1 and not 0.
  const int seconds = static_cast<int>(std::ceil(Global::calculatorRefusedUntil - engine().clock().TimeExact()));
  // Update may call this every frame; the texts are touched only when the number changes.
  if (seconds == shownSeconds_) return;
  shownSeconds_ = seconds;
  // The translated text keeps its %d (msgfmt --check holds it to that).
  std::string text = engine::Tr(kRefusalText);
  if (const size_t at = text.find("%d"); at != std::string::npos) text.replace(at, 2, std::to_string(seconds));
  ui_switch::SetTranslatedText(TextIncorrect, text);
  if (TextActionCall) TextActionCall->SetActive(false);
  if (TextIncorrect) TextIncorrect->SetActive(true);
}

void Calculator::EndRefusal() {
  shownSeconds_ = -1;
  // Clearing the count gives fresh tries after the wait, and the file is written only if there was
  // something to clear.
  if (Global::calculatorWrongInARow != 0) {
    Global::calculatorWrongInARow = 0;
    SaveGateState();
  }
  ui_switch::SetText(TextIncorrect, incorrectText_);
  if (TextIncorrect) TextIncorrect->SetActive(false);
  if (TextActionCall) TextActionCall->SetActive(true);
  GenerateNewQuestion();
}

void Calculator::GenerateNewQuestion() {
  calcInput.clear();
  ui_switch::SetText(calcInputText, "");
  // The answer first, each equally likely, so no answer is a better guess than another.
  auto& random = engine().random();
  const auto& answers = Answers();
  // Neither index can miss: Answers is not empty, and it lists only numbers that have at least one
  // factor pair.
  const int answer = answers[static_cast<size_t>(random.Range(0, static_cast<int>(answers.size())))];
  const auto pairs = FactorPairs(answer);
  const auto [first, second] = pairs[static_cast<size_t>(random.Range(0, static_cast<int>(pairs.size())))];
  correctAnswer = first * second;
  // A sum reads the same in every language: isolated left to right, also in Arabic.
  ui_switch::SetTranslatedText(calcTextQuestion,
                               "\u2066" + std::to_string(first) + " x " + std::to_string(second) + " = \u2069");
}

void Calculator::OnButton(int k) {
  // Keys pressed during a refusal are dropped, so they neither show nor count as wrong answers.
  if (k < 1 || k > 9 || Refusing()) return;
  calcInput += static_cast<char>('0' + k);
  UpdateCalcInputField();
}

void Calculator::UpdateCalcInputField() {
  engine().log().Info("calcInput=" + calcInput);
  if (calcInput.size() <= 2) ui_switch::SetText(calcInputText, calcInput);
  // One digit is never judged. After a wrong answer the digits stay until the gate closes, so a
  // third key makes a longer number that is judged again and counts as wrong too.
  if (calcInput.size() < 2) return;

  // A long run of keys overflows an int: that is simply a wrong answer.
  int value = 0;
  const auto [end, ec] = std::from_chars(calcInput.data(), calcInput.data() + calcInput.size(), value);
  // The whole input must parse and match. On overflow from_chars reports an error and leaves value
  // at 0, so the error code has to be checked as well.
  const bool right = ec == std::errc() && end == calcInput.data() + calcInput.size() && value == correctAnswer;
  if (!right) {
    if (++Global::calculatorWrongInARow >= kWrongAnswersBeforeRefusal) {
      engine().log().Info("Calculator: three wrong answers in a row; answers refused for 30 s");
      Global::calculatorRefusedUntil = engine().clock().TimeExact() + kRefusalSeconds;
      // An earlier wrong answer may have left a close pending, which would shut the gate in the
      // middle of the countdown.
      CancelInvoke("OnButtonCalculatorClose");
      calcInput.clear();
      ui_switch::SetText(calcInputText, "");
      // Saved after the deadline is set, because SaveGateState works out the remaining seconds
      // from it.
      SaveGateState();
      ShowRefusal();
      return;
    }
    SaveGateState();
    if (TextActionCall) TextActionCall->SetActive(false);
    if (TextIncorrect) TextIncorrect->SetActive(true);
    // The gate stays open for this delay so the message can be read; closing then clears the input
    // and asks a new question.
    Invoke("OnButtonCalculatorClose", kWrongAnswerCloseDelay);
    return;
  }

  // Only wrong answers in a row add up, so a right one starts the count again.
  if (Global::calculatorWrongInARow != 0) {
    Global::calculatorWrongInARow = 0;
    SaveGateState();
  }
  // Closing comes first, so the gate's cover is released before the action opens a screen of its
  // own.
  OnButtonCalculatorClose();
  switch (Global::calculatorActionType) {
    case kActionInformation:
      KIPO_HomeScreen::ShowInformationScreen();
      break;
    case kActionMail:
      SupportLinks::OpenSupportMail();
      break;
    case kActionWeb:
      SupportLinks::OpenMakerWebsite();
      break;
    case kActionRateThisApp:
      KIPO_HomeScreen::RateThisAppAfterGate();
      break;
    case kActionQuit:
      engine().log().Info("Calculator: a grown-up asked to quit");
      engine().platform().Quit();
      break;
    case kActionGoodNight:
      GoodNight::ShowGrownUpChoice();
      break;
    case kActionWhoPlays:
      KIPO_HomeScreen::AskWhoPlaysAfterGate();
      break;
    default:
      break;
  }
}

// Stores the action that a right answer will run, then shows the gate. Without the canvas it
// returns false and leaves the stored action unchanged.
bool Calculator::Open(engine::World& world, int action) {
  if (!world.Find("CanvasCalculator")) return false;
  Global::calculatorActionType = action;
  ui_switch::ShowCalculator(world);
  return true;
}

void Calculator::OnButtonCalculatorClose() {
  // Closes still pending from a wrong answer must not shut a gate opened afresh.
  CancelInvoke("OnButtonCalculatorClose");
  // The information window or the rate panel under the gate keeps its cover.
  EnableCanvas("CanvasCalculator", false);
  ui_switch::ReleaseCover(world());
  if (TextIncorrect) TextIncorrect->SetActive(false);
  if (TextActionCall) TextActionCall->SetActive(true);
  // A gate opened again starts with an empty input and a newly drawn question.
  GenerateNewQuestion();
  if (Refusing()) {
    // The lines above have hidden the refusal text, and ShowRefusal returns early when the number
    // is unchanged; resetting to -1 makes it show the text again.
    shownSeconds_ = -1;
    ShowRefusal();
  }
}

void Calculator::EnableCanvas(const std::string& s, bool b) { ui_switch::EnableCanvas(world(), s, b); }
