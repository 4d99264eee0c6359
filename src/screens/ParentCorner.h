// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

#include "engine/Component.h"

// The parents' screen "ParentCorner" with its first four tabs: the week's
// solved puzzles and today's count, a tip of the day that moves on at every
// visit, how many puzzles come before each Playtime with a preview of each
// Playtime, and the app's description with the support mail and the maker's
// web page. Tabs 5 and 6 (the family and its progress) are FamilyCorner's.
class ParentCorner : public engine::Component {
 public:
  static constexpr int kTabs = 6;  // 5 and 6: the family tabs (FamilyCorner)
  static constexpr int kSessionButtons = 5;
  static constexpr const char* kTipOfTheDayCounter = "tipOfTheDayCounter";
  static constexpr const char* kNumPuzzlesInSession = "NumPuzzlesInSession";
  static constexpr const char* kTipHeading = "<b>Tip of the Day</b>";
  static constexpr const char* kDescriptionResource = "Texts/KIPO_Descr";

  void Awake() override;
  void Start() override;

  void OnButtonTab(int k);  // 1 … 4
  void OnButtonPuz(int k);  // 1 … 5
  void OnButtonSendMail();
  void OnButtonWeb();
  void OnButtonBack();
  // Ends the app (for a kiosk, where the window cannot be closed).
  void OnButtonQuit();
  // "Playtime preview" k = 1 … N: the Playtime of theme k of the table.
  void OnButtonPlayTimePreview(int k);
  static std::string PreviewScreen(int k);
  // Opens the registration screen, which comes back here.
  void OnButtonRegistration();

  void SetAllGalleryButtons();
  void SetProgressIndicators();
  void SetNumPuzzlesBeforePlayTimeButtons();
  void SetGlobal();
  void SetTipOfTheDay();
  void ShowTip(int c);
  // The language button shows the current language and opens the list of all.
  void OnButtonLanguage();
  void ShowLanguage();
  // After a new language is chosen: the texts made up here are made again.
  void LanguageChanged();
  void UpdateAllTexts();
  void SendEmail();

  // The session length a button stands for (1 … 5; any other gives 20), and
  // the button a session length selects.
  static int SessionLengthFor(int button);
  static int ButtonForSessionLength(int length);
  // Tip c (1 … 7), "" for any other c.
  static std::string Tip(int c);
  // The tip as the parent reads it, in the current language.
  static std::string ShownTip(int c);

  int currentTabNumber = 1;
  int numPuzzlesBeforePlayTimeButton = 1;

 private:
  int shownTip_ = 0;  // the tip of the day on show
};
