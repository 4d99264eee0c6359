// SPDX-License-Identifier: GPL-3.0-or-later
#include <map>
#include <regex>
#include <string>

#include "HomeFixture.h"
#include "engine/Audio.h"
#include "screens/SupportLinks.h"
#include "store/TimeFunctions.h"
#include "support/LocalDay.h"

using hometest::GateTest;

TEST_F(GateTest, RightAnswerFromTheParentsButtonOpensTheInformationWindow) {
  StartHome();
  ASSERT_NE(Gate(), nullptr);
  EXPECT_FALSE(GateOpen());
  Tap("ButtonParents");
  EXPECT_TRUE(GateOpen());
  EXPECT_TRUE(CoverOn());
  EXPECT_EQ(Global::calculatorActionType, 0);
  EXPECT_TRUE(Find("TextActionCall")->ActiveSelf());
  EXPECT_EQ(world().FindAny("TextIncorrect")->ActiveSelf(), false);

  // The question on screen is the one that is judged.
  const int answer = Gate()->correctAnswer;
  std::smatch m;
  const std::string q = Question();
  ASSERT_TRUE(std::regex_match(q, m,
                               std::regex("\u2066"
                                          R"((\d) x (\d) = )"
                                          "\u2069")))
      << q;
  EXPECT_EQ(std::stoi(m[1]) * std::stoi(m[2]), answer);

  const std::string digits = std::to_string(answer);
  app_->engine().audio().ClearPlayed();
  Key(digits[0] - '0');
  // Keys click, whatever the sound switch says.
  ASSERT_EQ(app_->engine().audio().Played().size(), 1u);
  EXPECT_EQ(app_->engine().audio().Played()[0].clip, "sounds/click");
  EXPECT_EQ(Shown(), digits.substr(0, 1));  // one digit shows and waits
  EXPECT_TRUE(GateOpen());
  Key(digits[1] - '0');
  EXPECT_FALSE(GateOpen());
  EXPECT_TRUE(CanvasDrawn("CanvasInfoModalWindow"));
  EXPECT_TRUE(CoverOn());
  EXPECT_TRUE(app_->LogContains("calcInput=" + digits));
  EXPECT_TRUE(app_->engine().platform().OpenedUrls().empty());
}

TEST_F(GateTest, WrongAnswerWarnsThenClosesASecondLaterWithAFreshQuestion) {
  StartHome();
  Tap("ButtonParents");
  const int wrong = WrongAnswer();
  Answer(wrong);
  EXPECT_TRUE(GateOpen());
  EXPECT_TRUE(Find("TextIncorrect") != nullptr);
  EXPECT_FALSE(world().FindAny("TextActionCall")->ActiveSelf());
  EXPECT_EQ(Shown(), std::to_string(wrong));

  // A third key: longer input, not shown, judged wrong again.
  Key(7);
  EXPECT_EQ(Shown(), std::to_string(wrong));
  EXPECT_TRUE(app_->LogContains("calcInput=" + std::to_string(wrong) + "7"));

  app_->StepSeconds(0.8f);
  EXPECT_TRUE(GateOpen());
  app_->StepSeconds(0.3f);
  EXPECT_FALSE(GateOpen());
  EXPECT_FALSE(CoverOn());
  EXPECT_FALSE(CanvasDrawn("CanvasInfoModalWindow"));

  // Reopened: the invitation, an empty input; the later close that the third
  // key asked for does not shut the gate in the parent's face.
  Tap("ButtonParents");
  EXPECT_TRUE(Find("TextActionCall") != nullptr);
  EXPECT_EQ(world().FindAny("TextIncorrect")->ActiveSelf(), false);
  EXPECT_EQ(Shown(), "");
  EXPECT_TRUE(Gate()->calcInput.empty());
  app_->StepSeconds(1.5f);
  EXPECT_TRUE(GateOpen());
}

TEST_F(GateTest, CloseButtonDiscardsTheDigitAndTheQuestion) {
  settings().SetFloat("Sound", 0.0f);  // the click volume: keys stay silent
  StartHome();
  Tap("ButtonParents");
  app_->engine().audio().ClearPlayed();
  Key(1);
  EXPECT_EQ(Gate()->calcInput, "1");
  EXPECT_TRUE(app_->engine().audio().Played().empty());
  Tap("ButtonCalculatorClose");
  EXPECT_FALSE(GateOpen());
  EXPECT_FALSE(CoverOn());
  EXPECT_TRUE(Gate()->calcInput.empty());
  EXPECT_EQ(Shown(), "");
}

TEST_F(GateTest, MailAndWebButtonsOpenTheirLinksOnlyAfterARightAnswer) {
  PlayerHash::SetString(PlayerHash::PlayerGUID, "id-42&cc=x@evil.example\r\nBcc: y");
  StartHome();
  KIPO_HomeScreen::ShowInformationScreen();
  app_->Step();
  auto& opened = app_->engine().platform().OpenedUrls();

  // A wrong answer opens nothing.
  Tap("ButtonMail");
  EXPECT_EQ(Global::calculatorActionType, 1);
  EXPECT_TRUE(GateOpen());
  Answer(WrongAnswer());
  app_->StepSeconds(1.1f);
  EXPECT_TRUE(opened.empty());

  Tap("ButtonMail");
  Answer(Gate()->correctAnswer);
  EXPECT_FALSE(GateOpen());
  ASSERT_EQ(opened.size(), 1u);
  const std::string s = "Bimsy_Toddlers_2___id-42%26cc%3Dx%40evil.example%0D%0ABcc%3A%20y";
  EXPECT_EQ(opened[0], "mailto:" + SupportLinks::kDefaultSupportAddress + "?subject=" + s + "&body=" + s);
  // The window stays open beneath, and keeps its cover: the controls behind it do not answer.
  EXPECT_TRUE(CanvasDrawn("CanvasInfoModalWindow"));
  EXPECT_TRUE(CoverOn());
  Tap("ButtonTheme1");
  EXPECT_EQ(world().CurrentScreen(), "KIPO_Home");

  Tap("ButtonWebsiteLink");
  EXPECT_EQ(Global::calculatorActionType, 2);
  Answer(Gate()->correctAnswer);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[1], SupportLinks::kDefaultWebAddress);
}

TEST_F(GateTest, QuestionsAreSpreadEvenlyOverTheAnswers) {
  StartHome();
  std::map<int, int> seen;
  const int rounds = 100 * static_cast<int>(Calculator::Answers().size());
  for (int i = 0; i < rounds; ++i) {
    Gate()->GenerateNewQuestion();
    std::smatch m;
    const std::string q = Question();
    ASSERT_TRUE(std::regex_match(q, m,
                                 std::regex("\u2066"
                                            R"(([2-9]) x ([2-9]) = )"
                                            "\u2069")))
        << q;
    ASSERT_EQ(std::stoi(m[1]) * std::stoi(m[2]), Gate()->correctAnswer);
    ++seen[Gate()->correctAnswer];
  }
  EXPECT_EQ(seen.size(), Calculator::Answers().size());
  for (auto [answer, n] : seen) EXPECT_TRUE(n > 50 && n < 150) << answer << " asked " << n << " times";
}

TEST_F(GateTest, ThreeWrongAnswersInARowRefuseAnswersForHalfAMinute) {
  StartHome();
  engine::Object* incorrect = world().FindAny("TextIncorrect");
  const std::string laidOut = ui_switch::GetText(incorrect);
  Tap("ButtonParents");
  Answer(WrongAnswer());
  app_->StepSeconds(1.1f);
  ASSERT_FALSE(GateOpen());
  // Mashing one key: "11", "111" and so on are each judged, and wrong.
  Tap("ButtonParents");
  Key(1);
  Key(1);
  EXPECT_EQ(ui_switch::GetText(incorrect), laidOut);
  Key(1);
  EXPECT_TRUE(incorrect->ActiveSelf());
  EXPECT_EQ(ui_switch::GetText(incorrect), "Too many wrong answers. Please wait 30 s.");
  EXPECT_FALSE(world().FindAny("TextActionCall")->ActiveSelf());
  EXPECT_EQ(Shown(), "");

  // It stays open with the message, and even the right answer is not taken.
  app_->StepSeconds(2.0f);
  EXPECT_TRUE(GateOpen());
  EXPECT_EQ(ui_switch::GetText(incorrect), "Too many wrong answers. Please wait 28 s.");
  Answer(Gate()->correctAnswer);
  EXPECT_EQ(Shown(), "");
  EXPECT_TRUE(GateOpen());
  EXPECT_FALSE(CanvasDrawn("CanvasInfoModalWindow"));

  // Closed and opened again, or on a new screen, it still refuses.
  Tap("ButtonCalculatorClose");
  EXPECT_FALSE(GateOpen());
  ASSERT_TRUE(app_->LoadScreen("KIPO_Home"));
  app_->Step(2);
  incorrect = world().FindAny("TextIncorrect");
  Tap("ButtonParents");
  EXPECT_TRUE(incorrect->ActiveSelf());
  EXPECT_NE(ui_switch::GetText(incorrect).find("Please wait"), std::string::npos);
  Answer(Gate()->correctAnswer);
  EXPECT_FALSE(CanvasDrawn("CanvasInfoModalWindow"));

  // Half a minute after the third wrong answer it asks again, and takes answers.
  app_->StepSeconds(28.5f);
  EXPECT_FALSE(incorrect->ActiveSelf());
  EXPECT_EQ(ui_switch::GetText(incorrect), laidOut);
  EXPECT_TRUE(Find("TextActionCall") != nullptr);
  Answer(Gate()->correctAnswer);
  EXPECT_TRUE(CanvasDrawn("CanvasInfoModalWindow"));
}

TEST_F(GateTest, ARightAnswerStartsTheCountOfWrongOnesAgain) {
  StartHome();
  KIPO_HomeScreen::ShowInformationScreen();
  app_->Step();
  auto wrongThenClose = [&] {
    Tap("ButtonMail");
    Answer(WrongAnswer());
    app_->StepSeconds(1.1f);
    EXPECT_FALSE(GateOpen());
  };
  wrongThenClose();
  wrongThenClose();
  Tap("ButtonMail");
  Answer(Gate()->correctAnswer);
  EXPECT_EQ(app_->engine().platform().OpenedUrls().size(), 1u);
  wrongThenClose();
  wrongThenClose();
  Tap("ButtonMail");
  Answer(Gate()->correctAnswer);
  EXPECT_EQ(app_->engine().platform().OpenedUrls().size(), 2u);
}

// Every opening of the gate says what it is for: after "Write to us" on the
// home screen, the gallery's lock still leads to the grown-ups' window.
TEST_F(GateTest, TheGalleryLockOpensTheGrownUpsWindowWhateverCameBefore) {
  StartHome();
  KIPO_HomeScreen::ShowInformationScreen();
  app_->Step();
  Tap("ButtonMail");
  Answer(Gate()->correctAnswer);
  ASSERT_EQ(Global::calculatorActionType, Calculator::kActionMail);
  auto& opened = app_->engine().platform().OpenedUrls();
  ASSERT_EQ(opened.size(), 1u);

  Global::SetBundle("2001");
  ASSERT_TRUE(app_->LoadScreen("Gallery"));
  app_->Step(2);
  Tap("ButtonParents");
  EXPECT_TRUE(GateOpen());
  Answer(Gate()->correctAnswer);
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_TRUE(CanvasDrawn("CanvasInfoModalWindow"));
  EXPECT_TRUE(CoverOn());
}

// Six restarts gave 55 tries a minute: the refusal and the wrong answers so far
// are kept across a restart, and end by the wall clock.
TEST_F(GateTest, TheRefusalAndTheWrongAnswersOutliveARestart) {
  std::tm now = testutil::LocalDay(2027, 1, 2, 10);
  auto run = [&] {  // a new run of the app (which forgets the clock set for it)
    StartApp();
    TimeFunctions::SetClock([&now] { return now; });
    StartHome();
  };
  TimeFunctions::SetClock([&now] { return now; });
  StartHome();
  Tap("ButtonParents");
  Answer(WrongAnswer());
  app_->StepSeconds(1.1f);
  // Two wrong answers, then a new run: the next wrong one is the third.
  run();
  Tap("ButtonParents");
  Answer(WrongAnswer());
  app_->StepSeconds(1.1f);
  run();
  Tap("ButtonParents");
  Answer(WrongAnswer());
  EXPECT_NE(ui_switch::GetText(world().FindAny("TextIncorrect")).find("Please wait 30 s"), std::string::npos);

  // Ten seconds later, a new run still refuses for the rest of the half minute.
  now.tm_sec += 10;
  run();
  Tap("ButtonParents");
  EXPECT_EQ(ui_switch::GetText(world().FindAny("TextIncorrect")), "Too many wrong answers. Please wait 20 s.");
  Answer(Gate()->correctAnswer);
  EXPECT_FALSE(CanvasDrawn("CanvasInfoModalWindow"));

  // Past it, the gate asks afresh with the count back at zero.
  now.tm_sec += 21;
  run();
  Tap("ButtonParents");
  EXPECT_FALSE(world().FindAny("TextIncorrect")->ActiveSelf());
  Answer(WrongAnswer());
  app_->StepSeconds(1.1f);
  Tap("ButtonParents");
  Answer(Gate()->correctAnswer);
  EXPECT_TRUE(CanvasDrawn("CanvasInfoModalWindow"));
  TimeFunctions::SetClock({});
}
