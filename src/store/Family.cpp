// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/Family.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <nlohmann/json.hpp>

#include "content/Global.h"
#include "engine/Engine.h"
#include "engine/FileUtil.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/SettingsStore.h"
#include "store/PlayerHash.h"
#include "store/Statistics.h"
#include "store/TimeFunctions.h"

namespace fs = std::filesystem;

namespace {

// The files that make up one child's progress, as the stores name them.
const char* const kChildFiles[] = {"settings.json", "PlayerHash.txt", "AdvancedPlayerHash.txt", "statistics.csv"};
// Play time is written now and then, so a crash loses little of the day.
constexpr double kSaveEverySeconds = 15.0;

struct Day {
  std::string date;
  double seconds = 0.0;
  double extraSeconds = 0.0;
  bool offForDay = false;
};

struct State {
  bool loaded = false;
  std::vector<Family::Child> children;
  bool help = false;
  int limitMinutes = 0;
  std::map<std::string, Day> play;  // by PlayKey
  int active = 0;
  bool picked = false;
  bool dirty = false;
  double unsavedPlay = 0.0;
  engine::Engine* hooked = nullptr;
};

State& S() {
  static State s;
  return s;
}

fs::path DataDir() { return engine::Engine::Get().platform().UserDataDir(); }

std::string PlayKey(const Family::Child& c) { return c.folder.empty() ? "child1" : c.folder; }

bool ValidAnimal(const std::string& a) {
  return std::find(Family::kAnimals.begin(), Family::kAnimals.end(), a) != Family::kAnimals.end();
}

std::string FreeAnimal() {
  for (const auto& a : Family::kAnimals) {
    bool used = false;
    for (const auto& c : S().children) used = used || c.animal == a;
    if (!used) return a;
  }
  return Family::kAnimals.front();
}

void HookShutdown() { Family::SaveIfDirty(); }

Day& TodayOfActive() {
  State& s = S();
  Day& d = s.play[PlayKey(s.children[static_cast<size_t>(s.active)])];
  const std::string today = Family::Today();
  if (d.date != today) d = Day{today};
  return d;
}

void MarkChanged() { S().dirty = true; }

}  // namespace

void Family::EnsureLoaded() {
  State& s = S();
  auto& eng = engine::Engine::Get();
  if (s.hooked != &eng) {
    // A new engine (a new run in tests) starts from the file again.
    s = State{};
    s.hooked = &eng;
    eng.AddShutdownHook(&HookShutdown);
  }
  if (s.loaded) return;
  s.loaded = true;
  const fs::path file = DataDir() / kFileName;
  if (auto text = engine::ReadWholeFile(file)) {
    try {
      const auto j = nlohmann::json::parse(*text);
      const nlohmann::json kids = j.value("children", nlohmann::json::array());
      for (const auto& c : kids) {
        if (static_cast<int>(s.children.size()) >= kMaxChildren) break;
        Child child{c.value("animal", ""), c.value("name", ""), c.value("folder", "")};
        // A folder name from the file must not lead out of the data folder.
        const bool safeFolder =
            child.folder.empty() ||
            (child.folder.rfind("child", 0) == 0 &&
             child.folder.find_first_not_of("0123456789", 5) == std::string::npos && child.folder.size() > 5);
        if (!safeFolder) {
          eng.log().Warning("Family: a child with the folder \"" + child.folder + "\" is left out");
          continue;
        }
        s.children.push_back(child);
      }
      s.help = j.value("help", false);
      const int limit = j.value("dailyLimitMinutes", 0);
      s.limitMinutes = std::find(kDailyLimits.begin(), kDailyLimits.end(), limit) != kDailyLimits.end() ? limit : 0;
      const nlohmann::json play = j.value("play", nlohmann::json::object());
      for (auto it = play.begin(); it != play.end(); ++it) {
        const nlohmann::json& d = it.value();
        if (!d.is_object()) continue;
        s.play[it.key()] = Day{d.value("date", ""), d.value("seconds", 0.0), d.value("extraSeconds", 0.0),
                               d.value("offForDay", false)};
      }
    } catch (const nlohmann::json::exception& e) {
      eng.log().Warning(std::string("Family: ") + kFileName + " cannot be read, one child and no limit: " + e.what());
      s.children.clear();
      s.help = false;
      s.limitMinutes = 0;
      s.play.clear();
    }
  }
  if (s.children.empty()) s.children.push_back(Child{"", "", ""});
  for (auto& c : s.children) {
    if (!ValidAnimal(c.animal)) c.animal = FreeAnimal();
  }
}

void Family::ResetClassState() { S() = State{}; }

const std::vector<Family::Child>& Family::Children() {
  EnsureLoaded();
  return S().children;
}

int Family::ActiveChild() {
  EnsureLoaded();
  return S().active;
}

bool Family::NeedsPick() {
  EnsureLoaded();
  return S().children.size() >= 2 && !S().picked;
}

fs::path Family::ChildFolder(int i) {
  EnsureLoaded();
  const auto& c = S().children;
  if (i < 0 || i >= static_cast<int>(c.size()) || c[static_cast<size_t>(i)].folder.empty()) return DataDir();
  return DataDir() / c[static_cast<size_t>(i)].folder;
}

void Family::AskWhoPlays() {
  EnsureLoaded();
  S().picked = false;
}

bool Family::SelectChild(int i) {
  EnsureLoaded();
  State& s = S();
  if (i < 0 || i >= static_cast<int>(s.children.size())) return false;
  auto& eng = engine::Engine::Get();
  s.picked = true;
  const fs::path folder = ChildFolder(i);
  if (i == s.active && eng.platform().ProfileDir() == folder) return true;

  // Everything of the child who played so far goes to that child's files.
  PlayerHash::Flush();
  Statistics::FlushToLocalFile();
  eng.settings().SaveIfDirty();

  s.active = i;
  eng.platform().SetProfileDir(folder);
  eng.UseSettingsFile(folder / "settings.json");
  PlayerHash::ResetClassState();
  Global::fileNameSatistics = (folder / "statistics.csv").string();
  // A new player starts a session of their own.
  Global::puzzleNumInThisSession = 0;
  const int length = eng.settings().GetInt("NumPuzzlesInSession", 0);
  if (length == 5 || length == 7 || length == 10 || length == 15 || length == 20) {
    Global::numPuzzlesInSession = length;
  }
  eng.log().Info("Family: child " + std::to_string(i + 1) + " plays, files in " + folder.string());
  return true;
}

int Family::AddChild(const std::string& animal, const std::string& name) {
  EnsureLoaded();
  State& s = S();
  if (static_cast<int>(s.children.size()) >= kMaxChildren) return -1;
  std::string folder;
  for (int n = 2;; ++n) {
    folder = "child" + std::to_string(n);
    bool used = false;
    for (const auto& c : s.children) used = used || c.folder == folder;
    if (!used) break;
  }
  // Left-overs of an earlier child of that number must not become the new child's progress.
  std::error_code ec;
  fs::remove_all(DataDir() / folder, ec);
  s.children.push_back(Child{ValidAnimal(animal) ? animal : FreeAnimal(), name, folder});
  s.play.erase(folder);
  MarkChanged();
  Save();
  return static_cast<int>(s.children.size()) - 1;
}

void Family::RenameChild(int i, const std::string& name) {
  EnsureLoaded();
  if (i < 0 || i >= ChildCount()) return;
  S().children[static_cast<size_t>(i)].name = name;
  MarkChanged();
  Save();
}

void Family::SetAnimal(int i, const std::string& animal) {
  EnsureLoaded();
  if (i < 0 || i >= ChildCount() || !ValidAnimal(animal)) return;
  S().children[static_cast<size_t>(i)].animal = animal;
  MarkChanged();
  Save();
}

bool Family::RemoveChild(int i) {
  EnsureLoaded();
  State& s = S();
  if (i < 0 || i >= static_cast<int>(s.children.size()) || s.children.size() < 2) return false;
  auto& eng = engine::Engine::Get();
  const bool wasPicked = s.picked;
  // The stores must not write the removed child's files back afterwards.
  if (s.active == i) SelectChild(i == 0 ? 1 : 0);
  s.picked = wasPicked;
  const Child gone = s.children[static_cast<size_t>(i)];
  std::error_code ec;
  if (gone.folder.empty()) {
    for (const char* f : kChildFiles) fs::remove(DataDir() / f, ec);
  } else {
    fs::remove_all(DataDir() / gone.folder, ec);
  }
  if (ec) eng.log().Warning("Family: removing the files of child " + std::to_string(i + 1) + ": " + ec.message());
  s.play.erase(PlayKey(gone));
  s.children.erase(s.children.begin() + i);
  if (s.active > i) --s.active;
  eng.log().Info("Family: child " + std::to_string(i + 1) + " and its files removed");
  MarkChanged();
  Save();
  return true;
}

bool Family::HelpOn() {
  EnsureLoaded();
  return S().help;
}

void Family::SetHelpOn(bool on) {
  EnsureLoaded();
  if (S().help == on) return;
  S().help = on;
  MarkChanged();
  Save();
}

int Family::DailyLimitMinutes() {
  EnsureLoaded();
  return S().limitMinutes;
}

void Family::SetDailyLimitMinutes(int minutes) {
  EnsureLoaded();
  if (std::find(kDailyLimits.begin(), kDailyLimits.end(), minutes) == kDailyLimits.end()) return;
  if (S().limitMinutes == minutes) return;
  S().limitMinutes = minutes;
  MarkChanged();
  Save();
}

void Family::AddPlayTime(double seconds) {
  EnsureLoaded();
  State& s = S();
  if (s.limitMinutes == 0 || seconds <= 0.0) return;
  Day& d = TodayOfActive();
  const bool before = LimitReached();
  d.seconds += seconds;
  s.unsavedPlay += seconds;
  MarkChanged();
  if (s.unsavedPlay >= kSaveEverySeconds || before != LimitReached()) Save();
}

double Family::PlayedToday() {
  EnsureLoaded();
  return TodayOfActive().seconds;
}

double Family::AllowedToday() {
  EnsureLoaded();
  const Day& d = TodayOfActive();
  if (S().limitMinutes == 0 || d.offForDay) return -1.0;
  return S().limitMinutes * 60.0 + d.extraSeconds;
}

bool Family::LimitReached() {
  const double allowed = AllowedToday();
  return allowed >= 0.0 && PlayedToday() >= allowed;
}

void Family::ExtendToday(double seconds) {
  EnsureLoaded();
  Day& d = TodayOfActive();
  // Ten more minutes from now, also when the last puzzle ran past the limit.
  const double over = d.seconds - S().limitMinutes * 60.0;
  d.extraSeconds = std::max(d.extraSeconds, over) + seconds;
  MarkChanged();
  Save();
}

void Family::TurnOffForToday() {
  EnsureLoaded();
  TodayOfActive().offForDay = true;
  MarkChanged();
  Save();
}

std::string Family::Today() {
  std::tm now = TimeFunctions::Now();
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &now);
  return buf;
}

bool Family::Save() {
  EnsureLoaded();
  State& s = S();
  nlohmann::json children = nlohmann::json::array();
  for (const auto& c : s.children) children.push_back({{"animal", c.animal}, {"name", c.name}, {"folder", c.folder}});
  nlohmann::json play = nlohmann::json::object();
  for (const auto& [key, d] : s.play) {
    play[key] = {
        {"date", d.date}, {"seconds", d.seconds}, {"extraSeconds", d.extraSeconds}, {"offForDay", d.offForDay}};
  }
  const nlohmann::json j = {
      {"children", children}, {"help", s.help}, {"dailyLimitMinutes", s.limitMinutes}, {"play", play}};
  std::string error;
  if (!engine::WriteFileAtomically(DataDir() / kFileName, j.dump(1) + "\n", &error)) {
    engine::Engine::Get().log().Error(std::string("Family: cannot write ") + kFileName + ": " + error);
    return false;
  }
  s.dirty = false;
  s.unsavedPlay = 0.0;
  return true;
}

bool Family::SaveIfDirty() {
  // Runs as a shutdown hook: it must not load (nor hook itself again) from there.
  State& s = S();
  if (!engine::Engine::Exists() || !s.loaded || s.hooked != &engine::Engine::Get()) return false;
  return s.dirty ? Save() : true;
}
