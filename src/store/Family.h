// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <filesystem>
#include <string>
#include <vector>

// What a parent sets up for the family, kept in "family.json" in the data
// folder: the children (up to four, each an animal picture and an optional
// name), help when stuck, and the daily play limit with today's play time of
// each child. Without the file there is one child, help is off and there is
// no limit, so the app plays as it always has.
//
// The first child of a family keeps its files in the data folder itself; each
// further child keeps the same set of files (settings, preference file,
// statistics) in a sub-folder "childN". Once the first child is removed the
// others keep their folders. Choosing a child points the stores at its files.
class Family {
 public:
  static constexpr int kMaxChildren = 4;
  static constexpr const char* kFileName = "family.json";
  // Animal pictures "ui/child_<animal>.png", in the order the corner offers them.
  static inline const std::vector<std::string> kAnimals = {"fox",   "bear", "cat",  "rabbit",
                                                           "panda", "lion", "frog", "pig"};
  // Minutes a day; 0 is no limit.
  static inline const std::vector<int> kDailyLimits = {0, 10, 20, 30, 45, 60};
  static constexpr double kExtensionSeconds = 10 * 60;

  struct Child {
    std::string animal;
    std::string name;
    std::string folder;  // "" for the first child: the data folder itself
  };

  static const std::vector<Child>& Children();
  static int ChildCount() { return static_cast<int>(Children().size()); }
  // The child whose files are in use (0 until another is chosen).
  static int ActiveChild();
  // With two or more children the home screen asks who plays, once a run.
  static bool NeedsPick();
  // The next home screen asks again who plays.
  static void AskWhoPlays();
  // Points every store at child i's files (saving the current child's first).
  static bool SelectChild(int i);
  // At start: the stores use the first child's files (its folder, when the
  // child who had the data folder itself was removed), still asking who plays.
  static void UseFirstChildsFiles();
  // Index of the new child, or -1 when four are there already.
  static int AddChild(const std::string& animal, const std::string& name = "");
  static void RenameChild(int i, const std::string& name);
  static void SetAnimal(int i, const std::string& animal);
  // Folders "childN" on disk that hold a child's files but no entry names (a
  // damaged family.json, more than four children), in number order: never
  // deleted nor reused; at a start each one that fits is back in the list.
  static std::vector<std::string> ForgottenFolders();
  // Deletes the child's files and forgets it; the last child stays.
  static bool RemoveChild(int i);
  static std::filesystem::path ChildFolder(int i);

  static bool HelpOn();
  static void SetHelpOn(bool on);

  static int DailyLimitMinutes();
  static void SetDailyLimitMinutes(int minutes);
  // Counts play time of the active child (only while a limit is set).
  static void AddPlayTime(double seconds);
  static double PlayedToday();
  // Seconds allowed today (the limit plus extensions); < 0 when unlimited.
  static double AllowedToday();
  static bool LimitReached();
  // The grown-up's choices on the sleeping screen.
  static void ExtendToday(double seconds = kExtensionSeconds);
  static void TurnOffForToday();
  // Today's local date, "YYYY-MM-DD" (TimeFunctions' clock).
  static std::string Today();

  static bool Save();
  static bool SaveIfDirty();
  // Forgets what was read (tests, a new engine); the next use reads the file.
  static void ResetClassState();

 private:
  static void EnsureLoaded();
};
