// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/Family.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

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

// One child's play time for a single date. The date says which day the other three fields belong
// to, and TodayOfActive replaces the whole record once it no longer matches the clock.
struct Day {
  std::string date;
  double seconds = 0.0;
  double extraSeconds = 0.0;
  bool offForDay = false;
};

// Everything known about the family, held once per process. After EnsureLoaded, children has
// between one and kMaxChildren entries, and active is a valid index into it; code that edits the
// list must keep both true.
struct State {
  bool loaded = false;
  std::vector<Family::Child> children;
  bool help = false;
  int limitMinutes = 0;
  std::map<std::string, Day> play;  // by PlayKey
  int active = 0;
  // Whether a child has been chosen since the last AskWhoPlays. It is not written to the file, so
  // a new run asks again.
  bool picked = false;
  // Set by each change and cleared by a successful Save, so after a failed write the shutdown hook
  // tries once more.
  bool dirty = false;
  // Seconds counted since the last successful Save; AddPlayTime compares them with
  // kSaveEverySeconds.
  double unsavedPlay = 0.0;
  // The engine this state was loaded for. EnsureLoaded starts over when the current engine is
  // another one, and SaveIfDirty refuses to write.
  engine::Engine* hooked = nullptr;
  nlohmann::json extra = nlohmann::json::object();  // keys of a newer version, written back as they came
};

State& S() {
  static State s;
  return s;
}

fs::path DataDir() { return engine::Engine::Get().platform().UserDataDir(); }

// The first child has an empty folder name, so its play time goes under "child1". ValidFolder
// rejects that name for real folders, which keeps the two from sharing a key.
std::string PlayKey(const Family::Child& c) { return c.folder.empty() ? "child1" : c.folder; }

bool ValidAnimal(const std::string& a) {
  return std::find(Family::kAnimals.begin(), Family::kAnimals.end(), a) != Family::kAnimals.end();
}

// Returns the first picture in offering order that no listed child has. There are more animals
// than children allowed, so the final fallback is a duplicate only if those limits change.
std::string FreeAnimal() {
  for (const auto& a : Family::kAnimals) {
    bool used = false;
    for (const auto& c : S().children) used = used || c.animal == a;
    if (!used) return a;
  }
  return Family::kAnimals.front();
}

// Gives the engine a plain function to call at shutdown; the result of the save is dropped here.
void HookShutdown() { Family::SaveIfDirty(); }

// Needs a loaded state with at least one child. It creates the active child's record on first use,
// and on a new date it clears the played seconds, the extension and the day off together. The
// reference stays valid while other children's records are added, because std::map does not move
// its elements.
Day& TodayOfActive() {
  State& s = S();
  Day& d = s.play[PlayKey(s.children[static_cast<size_t>(s.active)])];
  const std::string today = Family::Today();
  if (d.date != today) d = Day{today};
  return d;
}

void MarkChanged() { S().dirty = true; }

// "child2" ... "child9999": a folder of the data folder, never a way out of it.
bool ValidFolder(const std::string& f) {
  // "child" plus one to four digits gives 6 to 9 characters. Checking the size first also makes
  // reading f[5] valid.
  if (f.size() < 6 || f.size() > 9 || f.compare(0, 5, "child") != 0) return false;
  // No leading zero is accepted, so each number has one spelling: "child10" passes, "child02" does
  // not.
  if (f[5] < '1' || f[5] > '9' || f.find_first_not_of("0123456789", 5) != std::string::npos) return false;
  return f != "child1";  // the first child's play time is kept under that name
}

// With progressOnly set, settings.json does not count, so a folder holding nothing but settings is
// not taken as a child's progress.
bool HasChildFiles(const fs::path& dir, bool progressOnly) {
  std::error_code ec;
  for (const char* f : kChildFiles) {
    if (progressOnly && std::string(f) == "settings.json") continue;
    // symlink_status looks at the entry itself, so a link whose target is missing still counts as
    // present.
    if (fs::exists(fs::symlink_status(dir / f, ec))) return true;
  }
  return false;
}

// Builds what reads of a JSON text: a cut or damaged file gives the values
// before the damage (each object left open marked kCut), a key given twice
// keeps its first value, and nesting stops at a depth no family file has.
constexpr const char* kCut = "\u0001cut";
// The parser calls one method per token. stack_ holds the containers still open, keys_ the keys
// seen in each of them, and skip_ how many containers deep the reader is inside a value being
// dropped. Returning false from a callback ends the parse, with root keeping what was built so
// far.
class SalvageReader : public nlohmann::json_sax<nlohmann::json> {
 public:
  nlohmann::json root;
  std::vector<std::string> duplicates;
  std::string error;

  bool null() override { return Value(nullptr); }
  bool boolean(bool b) override { return Value(b); }
  bool number_integer(number_integer_t v) override { return Value(v); }
  bool number_unsigned(number_unsigned_t v) override { return Value(v); }
  bool number_float(number_float_t v, const string_t&) override { return Value(v); }
  bool string(string_t& v) override { return Value(v); }
  bool binary(binary_t& v) override { return Value(nlohmann::json::binary(v)); }
  bool start_object(std::size_t) override { return Start(nlohmann::json::object()); }
  bool start_array(std::size_t) override { return Start(nlohmann::json::array()); }
  bool end_object() override { return End(); }
  bool end_array() override { return End(); }
  // A repeated key only sets skipNext_; the value that follows is then dropped by Value or Start.
  // In {"a":1,"a":{"b":[2]}} the second "a" raises skip_ to 1 at the object and 2 at the array,
  // the two ends bring it back to 0, and "a" stays 1.
  bool key(string_t& k) override {
    if (skip_ > 0) return true;
    if (!keys_.back().insert(k).second) {
      duplicates.push_back(k);
      skipNext_ = true;
    } else {
      key_ = k;
    }
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    error = e.what();
    Cut();
    return false;
  }
  // Marks each object still open, from the root down. Arrays get no mark: their finished elements
  // are complete, and an unfinished object inside one carries its own.
  void Cut() {
    for (nlohmann::json* open : stack_) {
      if (open->is_object()) (*open)[kCut] = true;
    }
  }

 private:
  static constexpr size_t kMaxDepth = 16;
  // Stores a value in the innermost open container and returns its address there. Those addresses
  // stay valid on stack_ because a parent gets no new element while one of its children is open;
  // adding to an array earlier than that could move its elements.
  nlohmann::json* Put(nlohmann::json v) {
    if (stack_.empty()) {
      root = std::move(v);
      return &root;
    }
    nlohmann::json& top = *stack_.back();
    if (top.is_array()) {
      top.push_back(std::move(v));
      return &top.back();
    }
    nlohmann::json& slot = top[key_];
    slot = std::move(v);
    return &slot;
  }
  bool Value(nlohmann::json v) {
    if (skip_ > 0) return true;
    if (skipNext_) {
      skipNext_ = false;
      return true;
    }
    Put(std::move(v));
    return true;
  }
  // Inside a dropped value just the depth is counted, so that End can tell which closing bracket
  // finishes it. Otherwise the new container is stored and becomes the innermost one.
  bool Start(nlohmann::json v) {
    if (skip_ > 0 || skipNext_) {
      skipNext_ = false;
      ++skip_;
      return true;
    }
    // The limit is reached when a 17th container would open. The parser reports no parse_error for
    // a callback that returns false, so the error and the marks are set here.
    if (stack_.size() >= kMaxDepth) {
      error = "nested more than " + std::to_string(kMaxDepth) + " levels deep";
      Cut();
      return false;
    }
    stack_.push_back(Put(std::move(v)));
    keys_.emplace_back();
    return true;
  }
  bool End() {
    // Ends inside a dropped value must not pop: that container was never pushed onto stack_ or
    // keys_.
    if (skip_ > 0) {
      --skip_;
      return true;
    }
    stack_.pop_back();
    keys_.pop_back();
    return true;
  }
  std::vector<nlohmann::json*> stack_;
  std::vector<std::set<std::string>> keys_;
  std::string key_;
  size_t skip_ = 0;
  bool skipNext_ = false;
};

// Reads family.json as far as it reads; each problem is one line in `problems`.
void ReadFamily(const std::string& text, State& s, std::vector<std::string>& problems) {
  SalvageReader reader;
  nlohmann::json::sax_parse(text, &reader);
  if (!reader.error.empty()) problems.push_back("it does not read to the end (" + reader.error + ")");
  for (const auto& k : reader.duplicates) problems.push_back("the key \"" + k + "\" is given twice; the first is kept");
  const nlohmann::json& j = reader.root;
  // When the text broke before any object began, the read error is already in the list, so "holds
  // no object" is added only for text that parsed whole.
  if (!j.is_object()) {
    if (reader.error.empty()) problems.push_back("it holds no object");
    return;
  }
  auto wrong = [&](const std::string& what) { problems.push_back(what + " does not read; left out"); };
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    const nlohmann::json& v = it.value();
    // The reader's own mark is not a setting; without this it would land in extra and be written
    // to the file.
    if (key == kCut) continue;
    if (key == "children") {
      if (!v.is_array()) {
        wrong("\"children\"");
        continue;
      }
      int n = 0;
      for (const auto& c : v) {
        ++n;
        const std::string which = "child entry " + std::to_string(n);
        // An entry the damage cut through is dropped whole, since a missing folder would otherwise
        // make it look like the first child.
        if (!c.is_object() || c.contains(kCut)) {
          wrong(which);
          continue;
        }
        const auto folder = c.find("folder");
        Family::Child child;
        if (folder != c.end() && !folder->is_string()) {
          wrong(which + " (its folder)");
          continue;
        }
        // No folder key means the data folder itself, the same as an empty string.
        child.folder = folder == c.end() ? "" : folder->get<std::string>();
        if (!child.folder.empty() && !ValidFolder(child.folder)) {
          problems.push_back(which + " names the folder \"" + child.folder.substr(0, 40) + "\"; left out");
          continue;
        }
        bool taken = false;
        // Two children on one folder would overwrite each other's progress. This also stops a
        // second entry with an empty folder.
        for (const auto& other : s.children) taken = taken || other.folder == child.folder;
        if (taken) {
          problems.push_back(which + " names the folder of an earlier child (\"" + child.folder +
                             "\"); the first is kept");
          continue;
        }
        if (static_cast<int>(s.children.size()) >= Family::kMaxChildren) {
          problems.push_back(which + " is more than " + std::to_string(Family::kMaxChildren) +
                             " children; left out (its folder is offered back)");
          continue;
        }
        if (auto a = c.find("animal"); a != c.end()) {
          if (a->is_string())
            child.animal = a->get<std::string>();
          else
            wrong(which + "'s animal");
        }
        if (auto nm = c.find("name"); nm != c.end()) {
          if (nm->is_string())
            child.name = nm->get<std::string>().substr(0, 200);
          else
            wrong(which + "'s name");
        }
        s.children.push_back(child);
      }
    } else if (key == "help") {
      if (v.is_boolean())
        s.help = v.get<bool>();
      else
        wrong("\"help\"");
    } else if (key == "dailyLimitMinutes") {
      if (!v.is_number()) {
        wrong("\"dailyLimitMinutes\"");
        continue;
      }
      // The nearest of the offered limits: a number of any size stays defined.
      const double given = v.get<double>();
      // Clamping before the search keeps the subtraction in a small range; a value that is not
      // finite becomes 0, no limit.
      const double m = std::isfinite(given) ? std::clamp(given, 0.0, double(Family::kDailyLimits.back())) : 0.0;
      int best = 0;
      for (int l : Family::kDailyLimits) {
        // The strict comparison lets the smaller limit win a tie: 25 is 5 away from both 20 and
        // 30, and 20 stays. 100 is first clamped to 60.
        if (std::fabs(l - m) < std::fabs(best - m)) best = l;
      }
      // Compared with the number as given, so a clamped value such as 100 is reported too and the
      // corrected limit gets saved.
      if (best != given)
        problems.push_back("\"dailyLimitMinutes\" is " + v.dump() + "; " + std::to_string(best) + " is used");
      s.limitMinutes = best;
    } else if (key == "play") {
      if (!v.is_object()) {
        wrong("\"play\"");
        continue;
      }
      for (auto p = v.begin(); p != v.end(); ++p) {
        const nlohmann::json& d = p.value();
        if (p.key() == kCut) continue;
        if ((p.key() != "child1" && !ValidFolder(p.key())) || !d.is_object() || d.contains(kCut)) {
          wrong("the play time of \"" + p.key().substr(0, 40) + "\"");
          continue;
        }
        Day day;
        bool ok = true;
        // A missing field keeps its default of 0. A wrong type rejects the whole day, while a
        // number out of range is pulled in between 0 and one week of seconds.
        auto seconds = [&](const char* name, double& out) {
          auto f = d.find(name);
          if (f == d.end()) return;
          if (!f->is_number() || !std::isfinite(f->get<double>())) {
            ok = false;
            return;
          }
          out = std::clamp(f->get<double>(), 0.0, 7 * 24 * 3600.0);
        };
        seconds("seconds", day.seconds);
        seconds("extraSeconds", day.extraSeconds);
        if (auto f = d.find("date"); f != d.end()) {
          if (f->is_string())
            day.date = f->get<std::string>().substr(0, 16);
          else
            ok = false;
        }
        if (auto f = d.find("offForDay"); f != d.end()) {
          if (f->is_boolean())
            day.offForDay = f->get<bool>();
          else
            ok = false;
        }
        if (!ok) {
          wrong("the play time of \"" + p.key() + "\"");
          continue;
        }
        s.play[p.key()] = day;
      }
    } else {
      s.extra[key] = v;
    }
  }
}

}  // namespace

// Loads on first use and then repairs the list in a fixed order: read the file, put back the data
// folder's child, give each child a valid animal, then add forgotten folders. Each step relies on
// the list the one before leaves.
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
  // Set before the work starts, because ForgottenFolders and Save below call EnsureLoaded
  // themselves and would otherwise recurse without end.
  s.loaded = true;
  const fs::path file = DataDir() / kFileName;
  std::error_code ec;
  // Tells a file that is missing, which is normal on a first run, from one that exists but cannot
  // be read.
  const bool present = fs::exists(fs::symlink_status(file, ec));
  std::vector<std::string> problems;
  bool damaged = false;
  if (auto text = engine::ReadWholeFile(file)) {
    ReadFamily(*text, s, problems);
    // Any problem, even one repeated key, keeps a copy of the original text first, since the Save
    // at the end replaces the file with what could be read.
    if (!problems.empty()) {
      damaged = true;
      std::string error;
      const std::string copy = engine::KeepCorruptCopy(file, *text, &error);
      std::string lines;
      for (const auto& p : problems) lines += (lines.empty() ? "" : "; ") + p;
      eng.log().Error(
          std::string("Family: ") + kFileName + " is damaged: " + lines + ". " +
          (copy.empty() ? "No copy could be kept (" + error + ")" : "The file as it was is kept as " + copy) + "; " +
          std::to_string(s.children.size()) + " children read");
    }
  } else if (present) {
    damaged = true;
    std::string error;
    const std::string aside = engine::SetAside(file, &error);
    eng.log().Error(std::string("Family: ") + kFileName + " cannot be read; " +
                    (aside.empty() ? "setting it aside failed (" + error + ")" : "set aside as " + aside));
  }
  // The data folder's own files are always a child's: when no entry names
  // them (a damaged file), that child comes first again.
  bool rootNamed = false;
  for (const auto& c : s.children) rootNamed = rootNamed || c.folder.empty();
  // An empty list always gets the data folder's child, which is how a first run ends up with one
  // child. With other children listed, it returns only if the data folder still holds progress;
  // after a regular removal those files are deleted.
  if (!rootNamed && (s.children.empty() || HasChildFiles(DataDir(), true))) {
    // Makes room by dropping the last entry from the list only. Its folder stays on disk, so
    // ForgottenFolders below finds it if it holds a child's files.
    if (static_cast<int>(s.children.size()) >= kMaxChildren) s.children.pop_back();
    s.children.insert(s.children.begin(), Child{"", "", ""});
    if (!s.children.empty() && present) eng.log().Info("Family: the files of the data folder are child 1's");
  }
  for (auto& c : s.children) {
    // An unknown or missing animal never matches a real one, so FreeAnimal sees just the valid
    // pictures already taken.
    if (!ValidAnimal(c.animal)) c.animal = FreeAnimal();
  }
  // A child's folder that no entry names is a child the file lost: it is
  // offered back in the list (the parent may remove it, asked twice), and
  // kept untouched while the family is full.
  for (const auto& f : ForgottenFolders()) {
    if (static_cast<int>(s.children.size()) < kMaxChildren) {
      s.children.push_back(Child{FreeAnimal(), "", f});
      damaged = true;
      eng.log().Warning("Family: the folder " + f + " holds a child that no entry names; it is back in the list");
    } else {
      eng.log().Warning("Family: the folder " + f + " holds a child that no entry names; kept for when there is room");
    }
  }
  // Writes the repaired list at once, so the next start does not report the same damage again.
  if (damaged) {
    MarkChanged();
    Save();
  }
}

std::vector<std::string> Family::ForgottenFolders() {
  EnsureLoaded();
  std::vector<std::pair<int, std::string>> found;
  std::error_code ec;
  // With the error code given, a folder that cannot be opened yields an empty loop instead of an
  // exception.
  for (const auto& e : fs::directory_iterator(DataDir(), ec)) {
    const std::string name = e.path().filename().string();
    if (!ValidFolder(name) || !e.is_directory(ec) || e.is_symlink(ec)) continue;
    bool named = false;
    for (const auto& c : S().children) named = named || c.folder == name;
    // The digits start at position 5, and ValidFolder allows four at most, so stoi cannot
    // overflow. Sorting by the number puts child2 before child10, which sorting the names would
    // not.
    if (!named && HasChildFiles(e.path(), false)) found.emplace_back(std::stoi(name.substr(5)), name);
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> out;
  for (auto& [n, name] : found) out.push_back(std::move(name));
  return out;
}

// This also clears hooked, so the next EnsureLoaded takes the new-engine path and registers the
// shutdown hook.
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
  // An index out of range gives the data folder, just as the first child's empty folder name does.
  if (i < 0 || i >= static_cast<int>(c.size()) || c[static_cast<size_t>(i)].folder.empty()) return DataDir();
  return DataDir() / c[static_cast<size_t>(i)].folder;
}

void Family::AskWhoPlays() {
  EnsureLoaded();
  S().picked = false;
}

// Saves the old child's data, then switches paths, then reads from the new child's settings.
// Swapping the first two would write one child's progress into another's folder.
bool Family::SelectChild(int i) {
  EnsureLoaded();
  State& s = S();
  if (i < 0 || i >= static_cast<int>(s.children.size())) return false;
  auto& eng = engine::Engine::Get();
  s.picked = true;
  const fs::path folder = ChildFolder(i);
  // The active index alone is not enough: at a start it is 0 before any store has been pointed at
  // child 0's folder, which may be "child2" once the first child was removed.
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
  // Read after UseSettingsFile, so it is the new child's value. A length outside the five listed
  // leaves the current one in place.
  const int length = eng.settings().GetInt("NumPuzzlesInSession", 0);
  if (length == 5 || length == 7 || length == 10 || length == 15 || length == 20) {
    Global::numPuzzlesInSession = length;
  }
  eng.log().Info("Family: child " + std::to_string(i + 1) + " plays, files in " + folder.string());
  return true;
}

void Family::UseFirstChildsFiles() {
  EnsureLoaded();
  State& s = S();
  // SelectChild marks a child as picked; putting the old value back keeps NeedsPick asking on the
  // home screen.
  const bool wasPicked = s.picked;
  s.active = 0;
  SelectChild(0);
  s.picked = wasPicked;
}

int Family::AddChild(const std::string& animal, const std::string& name) {
  EnsureLoaded();
  State& s = S();
  if (static_cast<int>(s.children.size()) >= kMaxChildren) return -1;
  // A free number: a folder on disk that no entry names is a forgotten
  // child's progress, never deleted nor given to a new child.
  std::string folder;
  std::error_code ec;
  // Starts at 2 because "child1" is reserved for the first child's play time. With child2 in the
  // list and a forgotten child3 on disk, the new child gets child4.
  for (int n = 2;; ++n) {
    folder = "child" + std::to_string(n);
    bool used = fs::exists(fs::symlink_status(DataDir() / folder, ec));
    for (const auto& c : s.children) used = used || c.folder == folder;
    if (!used) break;
  }
  s.children.push_back(Child{ValidAnimal(animal) ? animal : FreeAnimal(), name, folder});
  // The file may still hold play time under this name from a folder that no longer exists; the new
  // child must not start with it.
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

// Index i must be in range and at least two children must exist, which keeps the list from
// becoming empty.
bool Family::RemoveChild(int i) {
  EnsureLoaded();
  State& s = S();
  if (i < 0 || i >= static_cast<int>(s.children.size()) || s.children.size() < 2) return false;
  auto& eng = engine::Engine::Get();
  const bool wasPicked = s.picked;
  // The stores must not write the removed child's files back afterwards.
  if (s.active == i) SelectChild(i == 0 ? 1 : 0);
  // Removing the child in use goes through SelectChild, which would otherwise count as someone
  // having chosen who plays.
  s.picked = wasPicked;
  // A copy, because the folder name is still needed for the play-time key and the list entry is
  // erased below.
  const Child gone = s.children[static_cast<size_t>(i)];
  std::error_code ec;
  if (gone.folder.empty()) {
    // The data folder also holds family.json and the other children's folders, so here the child's
    // files are removed by name instead of deleting the folder.
    for (const char* f : kChildFiles) fs::remove(DataDir() / f, ec);
  } else {
    fs::remove_all(DataDir() / gone.folder, ec);
  }
  if (ec) eng.log().Warning("Family: removing the files of child " + std::to_string(i + 1) + ": " + ec.message());
  s.play.erase(PlayKey(gone));
  s.children.erase(s.children.begin() + i);
  // Later entries move down by one. With child 2 active and child 0 removed, active becomes 1 and
  // still means the same child.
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

// Time is not counted at all without a limit, so a limit set in the afternoon starts from what was
// counted while an earlier limit was on.
void Family::AddPlayTime(double seconds) {
  EnsureLoaded();
  State& s = S();
  if (s.limitMinutes == 0 || seconds <= 0.0) return;
  Day& d = TodayOfActive();
  const bool before = LimitReached();
  d.seconds += seconds;
  s.unsavedPlay += seconds;
  MarkChanged();
  // Saves every 15 seconds of play and also when the limit is crossed. At a 10 minute limit, going
  // from 595 to 605 seconds saves at once although only 10 seconds are unsaved.
  if (s.unsavedPlay >= kSaveEverySeconds || before != LimitReached()) Save();
}

double Family::PlayedToday() {
  EnsureLoaded();
  return TodayOfActive().seconds;
}

double Family::AllowedToday() {
  EnsureLoaded();
  const Day& d = TodayOfActive();
  // -1 stands for unlimited, which LimitReached tests before comparing; 0 or more is a real
  // allowance.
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
  // With a 600 second limit and 640 played, over is 40, so the extension becomes 640 and 1240 are
  // allowed: ten minutes from now. At 300 played, over is negative and 1200 are allowed in total.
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
  // Starting from the unknown keys and then setting the known ones means the known ones win if a
  // name is ever in both.
  nlohmann::json j = s.extra;
  j["children"] = children;
  j["help"] = s.help;
  j["dailyLimitMinutes"] = s.limitMinutes;
  j["play"] = play;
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
  // False means there was nothing of this engine's to save. State loaded under an earlier engine
  // must not be written into the current one's data folder.
  if (!engine::Engine::Exists() || !s.loaded || s.hooked != &engine::Engine::Get()) return false;
  return s.dirty ? Save() : true;
}
