// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <future>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>

#include "engine/Engine.h"
#include "engine/FileUtil.h"
#include "engine/FileWriter.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/SettingsStore.h"
#include "support/TestEngine.h"

namespace {

// Runs the settings store, the file helpers under it and the data folder's device id against real
// files in a temporary folder. Most store cases follow one path: put bytes or values into
// settings.json, call Restart() so that a new store has to read them, then compare the values, the
// file text and the log. The later cases call the file helpers directly: setting damaged files
// aside, atomic writes and the background writer. The background cases share one writer, so they
// wait for its queue to empty before they look at results.
class SettingsTest : public testutil::EngineTest {
 protected:
  engine::SettingsStore& settings() { return engine().settings(); }
  std::filesystem::path File() { return dir_.path() / "settings.json"; }
  // A missing file reads as empty text, so a search in it fails as a normal expectation instead of
  // throwing.
  std::string FileText() { return engine::ReadWholeFile(File()).value_or(""); }
};

TEST_F(SettingsTest, ValuesKeepTheirTypesAcrossSaveAndLoad) {
  settings().SetInt("LastPuzzleSolvedInTheme0", 12);
  settings().SetInt("Negative", -7);
  settings().SetFloat("Sound", 0.1f);
  settings().SetFloat("Whole", 3.0f);
  settings().SetFloat("Tiny", 1.5e-30f);
  settings().SetString("RegistrationEmail", "a\"b\\c\nd é");
  settings().SetString("Digits", "42");
  ASSERT_TRUE(settings().Save());

  const auto doc = nlohmann::json::parse(FileText());
  EXPECT_TRUE(doc["LastPuzzleSolvedInTheme0"].is_number_integer());
  EXPECT_TRUE(doc["Whole"].is_number_float());
  EXPECT_NE(FileText().find("\"Whole\": 3.0"), std::string::npos);  // a decimal point marks a float
  // The comma right after 0.1 proves that the float is written in its short form. Widened to
  // double first, 0.1f would print as 0.10000000149011612 and the search would miss.
  EXPECT_NE(FileText().find("\"Sound\": 0.1,"), std::string::npos) << FileText();
  EXPECT_TRUE(doc["Digits"].is_string());

  Restart();
  const auto& v = settings().Values();
  EXPECT_TRUE(std::holds_alternative<int>(v.at("LastPuzzleSolvedInTheme0")));
  EXPECT_TRUE(std::holds_alternative<float>(v.at("Whole")));
  EXPECT_TRUE(std::holds_alternative<std::string>(v.at("Digits")));
  EXPECT_EQ(settings().GetInt("LastPuzzleSolvedInTheme0"), 12);
  EXPECT_EQ(settings().GetInt("Negative"), -7);
  EXPECT_EQ(settings().GetFloat("Sound"), 0.1f);
  EXPECT_EQ(settings().GetFloat("Whole"), 3.0f);
  EXPECT_EQ(settings().GetFloat("Tiny"), 1.5e-30f);
  EXPECT_EQ(settings().GetString("RegistrationEmail"), "a\"b\\c\nd é");
  EXPECT_EQ(settings().GetString("Digits"), "42");
  // A key that was not saved gives back the caller's default.
  EXPECT_EQ(settings().GetInt("Missing", 5), 5);
  EXPECT_EQ(settings().GetString("Sound", "x"), "x");  // a float is not a text
}

TEST_F(SettingsTest, DeleteKeyAndDeleteAll) {
  settings().SetInt("A", 1);
  settings().SetString("B", "b");
  settings().SetFloat("C", 2.5f);
  // Deleted before the first save, so after the restart A must be missing from the file as well as
  // from memory.
  settings().DeleteKey("A");
  EXPECT_FALSE(settings().HasKey("A"));
  EXPECT_TRUE(settings().HasKey("B"));
  ASSERT_TRUE(settings().Save());
  Restart();
  EXPECT_FALSE(settings().HasKey("A"));
  EXPECT_EQ(settings().GetFloat("C"), 2.5f);

  settings().DeleteAll();
  EXPECT_FALSE(settings().HasKey("B"));
  // SaveIfDirty() also returns true when there is nothing to write. The proof that DeleteAll()
  // marked the store as changed is therefore the file, which must hold an empty object after the
  // restart.
  ASSERT_TRUE(settings().SaveIfDirty());
  Restart();
  EXPECT_TRUE(settings().Values().empty());
  EXPECT_EQ(nlohmann::json::parse(FileText()), nlohmann::json::object());
}

// Each row gives the raw bytes of a damaged settings.json and the values that must survive it. The
// loop checks the rescued values, the untouched copy beside the file, the log entry, and that the
// store can be saved and loaded normally afterwards.
TEST_F(SettingsTest, ADamagedFileIsSetAsideAndEveryValueThatStillReadsIsKept) {
  const struct {
    std::string bad;
    nlohmann::json kept;
  } cases[] = {
      {"{\"A\": 1,", {{"A", 1}}},
      {"[1, 2]", nlohmann::json::object()},
      {"", nlohmann::json::object()},
      {"\xff\xfe garbage", nlohmann::json::object()},
      // A number out of every range made the whole file unreadable.
      {R"({"Last": 7, "Big": 1e400, "Name": "Mia \"M\""})", {{"Last", 7}, {"Name", "Mia \"M\""}}},
      // One bad byte costs only its own value.
      {"{\"A\": 1, \"B\": 2\x01, \"C\": \"three\", \"D\": [1, {\"E\": 5}]}", {{"A", 1}, {"B", 2}, {"C", "three"}}},
      // A key given twice keeps its first value.
      {R"({"A": 1, "A": 2, )", {{"A", 1}}},
      {std::string(100000, '[') + "1" + std::string(100000, ']'), nlohmann::json::object()},
  };
  for (const auto& c : cases) {
    // The engine goes first, so the file is replaced while no store of this test is open on it.
    engine_.reset();
    std::error_code ec;
    // The copy from the row before must go, or it could satisfy the check meant for this row. The
    // error code form keeps remove() from throwing.
    std::filesystem::remove(dir_.path() / "settings.json.corrupt", ec);
    std::filesystem::remove(File(), ec);
    // The stream is a temporary, closed at the end of this statement, so the bytes have reached
    // the file before Restart() reads it.
    std::ofstream(File(), std::ios::binary) << c.bad;
    Restart();
    // Cut to 80 characters because the row of nested brackets is 200001 characters long.
    SCOPED_TRACE(c.bad.substr(0, 80));
    nlohmann::json got = nlohmann::json::object();
    // Turns the stored variants back into JSON so that one comparison covers names, types and
    // values. The key is captured as k = key because C++17 does not let a lambda capture a
    // structured binding directly.
    for (const auto& [key, v] : settings().Values()) std::visit([&, k = key](const auto& x) { got[k] = x; }, v);
    EXPECT_EQ(got, c.kept);
    // The fallback "?" differs from the damaged text of each row. With an empty fallback, a
    // missing copy would pass for the row whose file is empty.
    EXPECT_EQ(engine::ReadWholeFile(dir_.path() / "settings.json.corrupt").value_or("?"), c.bad);
    EXPECT_TRUE(engine().log().Contains("settings.json.corrupt"));
    // What was kept is on disk at once, before anything else is saved.
    EXPECT_EQ(std::filesystem::exists(File()), !c.kept.empty());
    settings().SetInt("Fresh", 1);
    ASSERT_TRUE(settings().Save());
    Restart();
    EXPECT_EQ(settings().GetInt("Fresh"), 1);
    // The rescued values plus Fresh: the row that keeps A, B and C must end with 4.
    EXPECT_EQ(settings().Values().size(), c.kept.size() + 1);
  }
}

// A boolean and a null are valid JSON but not of a type the store holds. They are dropped one by
// one, and the file does not count as damaged, so no .corrupt copy appears.
TEST_F(SettingsTest, AStrayValueDoesNotCostTheOthers) {
  engine_.reset();
  std::ofstream(File()) << R"({"Keep": 3, "Flag": true, "Nothing": null, "Text": "t"})";
  Restart();
  EXPECT_EQ(settings().GetInt("Keep"), 3);
  EXPECT_EQ(settings().GetString("Text"), "t");
  EXPECT_FALSE(settings().HasKey("Flag"));
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "settings.json.corrupt"));
}

// A float beyond the float range became infinity, was saved as null and lost;
// a float beyond int read as an int was undefined behaviour.
TEST_F(SettingsTest, OutOfRangeNumbersReadAsTheDefaultAndStayInTheFile) {
  // The expected results of reading one number both ways. The getters are called with -1 as
  // default, so -1 in a row means that the number did not fit.
  struct Case {
    const char* number;
    int asInt;
    float asFloat;
  };
  // How a number is spelled decides its type. 3e9 is a float, so GetFloat() returns it while
  // GetInt() falls back; 3000000000 is an integer too large for int, and both getters fall back.
  // -2.5 read as int drops its fraction and gives -2.
  const Case cases[] = {
      {"1e39", -1, -1.0f},
      {"-1e39", -1, -1.0f},
      {"3e9", -1, 3e9f},
      {"-3e9", -1, -3e9f},
      {"3000000000", -1, -1.0f},
      {"-2147483649", -1, -1.0f},
      {"2147483647", 2147483647, 2147483647.0f},
      {"-2.5", -2, -2.5f},
  };
  for (const Case& c : cases) {
    engine_.reset();
    std::ofstream(File(), std::ios::binary) << "{\"N\": " << c.number << "}";
    Restart();
    EXPECT_EQ(settings().GetInt("N", -1), c.asInt) << c.number;
    EXPECT_EQ(settings().GetFloat("N", -1.0f), c.asFloat) << c.number;
    // Changing another key makes Save() write the file again, so N has to be carried over even
    // where neither getter could return it.
    settings().SetInt("Other", 1);
    ASSERT_TRUE(settings().Save());
    // Both sides are parsed, so the values must match but the spelling may change.
    EXPECT_EQ(nlohmann::json::parse(FileText())["N"], nlohmann::json::parse(c.number)) << FileText();
  }
  // Setting the key replaces the kept number.
  settings().SetInt("N", 4);
  ASSERT_TRUE(settings().Save());
  Restart();
  EXPECT_EQ(settings().GetInt("N"), 4);
}

TEST_F(SettingsTest, ValuesJsonCannotHoldDoNotBreakTheFile) {
  settings().SetInt("Keep", 9);
  settings().SetFloat("Sound", 0.5f);
  // NaN is refused and the earlier 0.5 stays. Infinity below is set on a new key, so that key does
  // not come into being at all.
  settings().SetFloat("Sound", std::numeric_limits<float>::quiet_NaN());
  settings().SetFloat("Far", std::numeric_limits<float>::infinity());
  settings().SetString("RegistrationEmail", std::string("bad \xff\xfe bytes"));
  ASSERT_TRUE(settings().Save());
  Restart();
  EXPECT_EQ(settings().GetInt("Keep"), 9);
  EXPECT_EQ(settings().GetFloat("Sound"), 0.5f);
  EXPECT_FALSE(settings().HasKey("Far"));
  // Bytes that are not UTF-8 must not make the save fail or lose the key; which text they turn
  // into is left open here.
  EXPECT_TRUE(settings().HasKey("RegistrationEmail"));
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "settings.json.corrupt"));
}

// A child saves in a loop and is killed at random moments; whatever it
// leaves behind must load, and hold one consistent generation.
TEST_F(SettingsTest, KilledWhileSavingAlwaysLeavesAFileThatLoads) {
  // The engine is closed before the forks, so the children do not carry a copy of it and no second
  // store is open on the file.
  engine_.reset();
  const auto file = File();
  // A fixed seed repeats the same delays on each run, though the point where the kill lands still
  // varies.
  std::mt19937 rng(7);
  int killedWithFile = 0;
  for (int round = 0; round < 200; ++round) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      engine::Log log;
      log.SetStderr(false);
      engine::SettingsStore store(file, log);
      // Carries on from the generation the last child left, so the count grows from round to
      // round.
      int n = store.GetInt("Generation", 0);
      for (;;) {
        ++n;
        store.SetInt("Generation", n);
        // Repeats the number and pads it, so the file length changes between saves: 7 gives "7"
        // and seven x. A file mixed from two generations would disagree with itself.
        store.SetString("Mirror", std::to_string(n) + std::string(static_cast<size_t>(n % 5000), 'x'));
        store.SetFloat("Half", static_cast<float>(n) * 0.5f);
        store.Save();
      }
    }
    // Waits 100 to 8099 microseconds, so kills can land before, during and after a save.
    std::this_thread::sleep_for(std::chrono::microseconds(100 + rng() % 8000));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // waitpid() has returned, so the child is gone and cannot write while the parent reads. An end
    // other than by signal would mean that the child left its endless loop by itself.
    ASSERT_TRUE(WIFSIGNALED(status));

    engine::Log log;
    log.SetStderr(false);
    engine::SettingsStore store(file, log);
    EXPECT_FALSE(log.Contains("unreadable")) << "round " << round;
    ASSERT_FALSE(std::filesystem::exists(dir_.path() / "settings.json.corrupt")) << "round " << round;
    if (std::filesystem::exists(file)) {
      ++killedWithFile;
      const int n = store.GetInt("Generation", -1);
      ASSERT_GT(n, 0);
      EXPECT_EQ(store.GetString("Mirror"), std::to_string(n) + std::string(static_cast<size_t>(n % 5000), 'x'));
      EXPECT_EQ(store.GetFloat("Half"), static_cast<float>(n) * 0.5f);
    }
  }
  // Guards against passing without testing anything: with 200 rounds, at most 49 may end without a
  // file.
  EXPECT_GT(killedWithFile, 150);
}

}  // namespace

namespace {

// Registration answers sat in a world-readable settings.json (0644).
TEST(DataFolder, PersonalDataIsTheUsersAlone) {
  namespace fs = std::filesystem;
  testutil::TempDir dir;
  const fs::path data = dir.path() / "new" / "data";
  fs::create_directories(data.parent_path());
  // The parent folder is open to everybody, so the tight mode expected on data has to come from
  // the engine.
  fs::permissions(data.parent_path(), fs::perms::all);
  {
    engine::EngineOptions options;
    options.dataDir = data;
    options.logToStderr = false;
    engine::Engine engine(options);
    EXPECT_EQ(fs::status(data).permissions(), fs::perms::owner_all);
    // An older file written 0644 is tightened by the next save.
    std::ofstream(data / "settings.json") << "{}";
    // The mode of a new file depends on the umask, so 0644 is set explicitly.
    fs::permissions(data / "settings.json",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    engine.settings().SetString("RegistrationEmail", "parent@example.org");
    ASSERT_TRUE(engine.settings().Save());
    EXPECT_FALSE(engine.platform().DeviceId().empty());
  }
  // Checked after the engine is closed, so the modes must also hold once shutdown is done.
  for (const char* name : {"settings.json", "device-id"}) {
    EXPECT_EQ(fs::status(data / name).permissions(), fs::perms::owner_read | fs::perms::owner_write) << name;
  }
}

TEST(DataFolder, AnOversizedDeviceIdIsSetAsideAndReplaced) {
  testutil::TempDir dir;
  std::ofstream(dir.path() / "device-id").put('0');
  // Growing the file fills it with zero bytes, which gives 100000 bytes against a limit of 64.
  std::filesystem::resize_file(dir.path() / "device-id", 100000);
  engine::EngineOptions options;
  options.dataDir = dir.path();
  options.logToStderr = false;
  engine::Engine engine(options);
  const std::string id = engine.platform().DeviceId();
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(std::filesystem::file_size(dir.path() / "device-id.corrupt"), 100000u);
  EXPECT_EQ(engine::ReadWholeFile(dir.path() / "device-id").value_or(""), id + "\n");
  EXPECT_TRUE(engine.log().Contains("device-id has 100000 bytes, more than 64; set aside"));
}

// Were kCorruptCopies 3, damage 0 to 4 would be set aside: .corrupt holds 4, .corrupt.1 holds 3,
// .corrupt.2 holds 2, and 0 and 1 are gone.
TEST(FileUtil, EachDamagedCopyIsKeptUpToAFewTheOldestDropped) {
  testutil::TempDir dir;
  const auto file = dir.path() / "settings.json";
  for (int i = 0; i < engine::kCorruptCopies + 2; ++i) {
    ASSERT_TRUE(engine::WriteFileAtomically(file, "damage " + std::to_string(i)));
    ASSERT_EQ(engine::SetAside(file), file.string() + ".corrupt");
  }
  EXPECT_FALSE(std::filesystem::exists(file));
  const int last = engine::kCorruptCopies + 1;
  EXPECT_EQ(engine::ReadWholeFile(dir.path() / "settings.json.corrupt").value_or(""), "damage " + std::to_string(last));
  for (int k = 1; k < engine::kCorruptCopies; ++k) {
    const auto copy = dir.path() / ("settings.json.corrupt." + std::to_string(k));
    EXPECT_EQ(engine::ReadWholeFile(copy).value_or(""), "damage " + std::to_string(last - k));
  }
  EXPECT_FALSE(
      std::filesystem::exists(dir.path() / ("settings.json.corrupt." + std::to_string(engine::kCorruptCopies))));
  // A copy kept beside a file that stays (a store that read in part) joins the same line.
  ASSERT_TRUE(engine::WriteFileAtomically(file, "kept"));
  // Unlike SetAside(), this takes the damaged text as an argument and leaves the file in place.
  // The newest copy so far moves on to .corrupt.1.
  EXPECT_EQ(engine::KeepCorruptCopy(file, "damage x"), file.string() + ".corrupt");
  EXPECT_EQ(engine::ReadWholeFile(file).value_or(""), "kept");
  EXPECT_EQ(engine::ReadWholeFile(dir.path() / "settings.json.corrupt.1").value_or(""),
            "damage " + std::to_string(last));
}

TEST(FileUtil, AFailedSaveReportsItsCauseAndKeepsTheOldFile) {
  testutil::TempDir dir;
  const auto file = dir.path() / "settings.json";
  ASSERT_TRUE(engine::WriteFileAtomically(file, "old"));
  // A folder where the temporary file would go makes the write fail.
  std::filesystem::create_directory(dir.path() / "settings.json.tmp");
  std::string error;
  EXPECT_FALSE(engine::WriteFileAtomically(file, "new", &error));
  EXPECT_NE(error.find("settings.json.tmp: File exists"), std::string::npos) << error;
  EXPECT_EQ(engine::ReadWholeFile(file).value_or(""), "old");
}

// Holds the background writer on a job of its own until Release().
class WriterGate {
 public:
  // The callback of the gate's own write blocks until open_ is set, which keeps the writer from
  // later jobs. share() gives a copyable future, so the lambda can be copied too.
  explicit WriterGate(const std::filesystem::path& file) {
    engine::WriteFileInBackground(file, "gate", 0600,
                                  [open = open_.get_future().share()](bool, const std::string&) { open.wait(); });
  }
  ~WriterGate() { Release(); }
  void Release() {
    // Setting a promise twice throws, and Release() runs again from the destructor. The flag has
    // no lock, so a thread that calls Release() must be joined before the gate is destroyed.
    if (!released_) open_.set_value();
    released_ = true;
  }

 private:
  std::promise<void> open_;
  bool released_ = false;
};

// Writes queued while the writer is busy: the latest of each file is the one
// written, in the order they were asked for, and a save done at once is never
// overtaken by an older one still queued.
TEST_F(SettingsTest, BackgroundSavesLandInOrderAndTheLatestWins) {
  std::vector<std::string> done;
  std::mutex doneMutex;
  auto note = [&](std::string what) {
    // what is captured by copy because the callback runs after note() has returned; done and its
    // mutex are captured by reference and must outlive the queue.
    return [&, what](bool ok, const std::string&) {
      std::lock_guard lock(doneMutex);
      done.push_back(what + (ok ? "" : " failed"));
    };
  };
  const auto other = dir_.path() / "other.txt";
  {
    WriterGate gate(dir_.path() / "gate.txt");
    for (int i = 1; i <= 3; ++i) {
      std::string v = "v";
      v += std::to_string(i);
      engine::WriteFileInBackground(other, v, 0600, note(v));
    }
    engine::WriteFileInBackground(dir_.path() / "b.txt", "b", 0600, note("b"));
    engine::WriteFileInBackground(other, "v4", 0600, note("v4"));
  }
  engine::WaitForBackgroundWrites();
  // v4 replaces v1 to v3 and takes its place in the order from the last request, so b comes first.
  // The callbacks of the replaced writes are not called.
  EXPECT_EQ(done, (std::vector<std::string>{"b", "v4"}));
  EXPECT_EQ(engine::ReadWholeFile(other).value_or(""), "v4");

  settings().SetInt("Counter", 1);
  {
    WriterGate gate(dir_.path() / "gate.txt");
    settings().SaveInBackground();
    settings().SetInt("Counter", 2);
    // Save() below starts with the gate still closed and may have to wait for the writer, so
    // another thread opens it after 50 ms.
    std::thread opener([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      gate.Release();
    });
    EXPECT_TRUE(settings().Save());
    opener.join();
  }
  engine::WaitForBackgroundWrites();
  // Read after the queue is empty: had the queued save of 1 still run after Save(), it would have
  // put the old value back.
  EXPECT_NE(FileText().find("\"Counter\": 2"), std::string::npos) << FileText();
}

// A background save that fails is logged and leaves the store unsaved, so
// the next SaveIfDirty writes it.
TEST_F(SettingsTest, AFailedBackgroundSaveIsLoggedAndDoneAgain) {
  // A plain file stands where the store expects its folder, so the save cannot create
  // settings.json.
  const auto blocked = dir_.path() / "blocked";
  std::ofstream(blocked) << "a file where the folder should be";
  engine::SettingsStore store(blocked / "settings.json", engine().log());
  store.SetInt("Counter", 7);
  store.SaveInBackground();
  engine::WaitForBackgroundWrites();
  EXPECT_TRUE(engine().log().Contains("settings: save failed"));
  std::filesystem::remove(blocked);
  std::filesystem::create_directory(blocked);
  // Nothing was set since the failure, so finding 7 in the file proves that the failed save left
  // the store marked as changed.
  EXPECT_TRUE(store.SaveIfDirty());
  EXPECT_NE(engine::ReadWholeFile(blocked / "settings.json").value_or("").find("\"Counter\": 7"), std::string::npos);
  EXPECT_TRUE(store.SaveIfDirty());  // nothing left to write
}

}  // namespace
