// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>

#include "PlatformSupport.h"
#include "app/AppComponents.h"
#include "app/Options.h"
#include "engine/FileUtil.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/ScriptRunner.h"
#include "store/PlayerHash.h"
#include "support/AppState.h"
#include "support/Demo.h"

namespace {

// Tests the script language inside the test process and the built app from outside. Script tests
// parse text, or feed it frame by frame to a test app. Command line tests start the real binary,
// through a shell or by posix_spawn when they need its process id, and judge it by exit status,
// printed text and the files it leaves. The statuses expected are 0 for a run that ends well, 2
// for options, scripts or data it cannot use, and 3 when another copy holds the data folder.
const std::string kLongLine = "wait 1\n" + std::string(5000, 'x') + "\n";

TEST(Script, BadLinesAreReportedWithTheirNumber) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"wait 1\njump 3 4\n", "2: unknown command \"jump\""},
      {"# comment\n\npress 10\n", "3: press takes 2 numbers"},
      {"move 1 2 3 4\n", "1: move takes 2 to 3 numbers"},
      {"tap 10 ten\n", "1: \"ten\" is not a number"},
      {"wait -1\n", "1: a time cannot be negative"},
      {"click\n", "1: click needs an argument"},
      {"load Two Words\n", "1: load takes one name"},
      {kLongLine.c_str(), "2: a line of 5000 characters, more than 4096"},
  };
  for (const auto& c : cases) {
    std::string err;
    EXPECT_FALSE(engine::ParseScript(c.text, &err)) << c.text;
    EXPECT_EQ(err, c.error);
  }
  std::string err;
  // A # after the numbers of a tap starts a comment, but in the argument of type it is part of the
  // text to be typed.
  auto ok = engine::ParseScript("  tap 1 2  # a comment\ntype a # stays\ndrag 0 0 10 10 0.25\nquit\n", &err);
  ASSERT_TRUE(ok) << err;
  ASSERT_EQ(ok->size(), 4u);
  EXPECT_EQ((*ok)[1].text, "a # stays");
  // The optional duration follows the four coordinates, so it is the last number when given.
  EXPECT_EQ((*ok)[2].numbers.back(), 0.25f);
  EXPECT_EQ((*ok)[3].line, 4);
}

TEST(Script, DragOnTheDemoScreenMovesTheBallIntoTheBasket) {
  engine::TestApp t(testutil::DemoOptions(true));
  ASSERT_TRUE(t.LoadScreen("Demo"));
  engine::ScriptRunner script(t.app());
  ASSERT_TRUE(script.LoadText("click Sun\nwait 0.1\ndrag 324 968 724 1398 0.5\nwait 0.2\nquit\n"));
  // The script acts before each step, so that frame already sees its input. The limit of 200
  // frames turns a script that never quits into a failure at Finished() instead of a hang.
  for (int i = 0; i < 200 && !t.engine().platform().QuitRequested(); ++i) {
    ASSERT_TRUE(script.BeforeFrame()) << script.Error();
    t.Step();
  }
  EXPECT_TRUE(script.Finished());
  const glm::vec3 ball = t.world().Find("Ball")->Position();
  // The demo camera shows 100 design pixels a unit: the ball moved (4, -4.3) onto the basket.
  EXPECT_NEAR(ball.x, -3.0f, 0.03f);
  // Design y grows downwards and world y upwards: 1398 - 968 = 430 pixels down is -4.3 units, and
  // 724 - 324 = 400 pixels right is +4. The ball thus set out from (-7, -2).
  EXPECT_NEAR(ball.y, -6.3f, 0.03f);
  EXPECT_EQ(t.engine().log().Count("demo: Ball entered Basket"), 1u);
  EXPECT_TRUE(t.LogContains("demo: Ball dropped at"));

  // A runtime failure names its line too.
  engine::ScriptRunner bad(t.app());
  // An unknown object is no parse error: loading succeeds, and the name is looked up only when the
  // click runs. The second argument is the name that the error message gives the script.
  ASSERT_TRUE(bad.LoadText("wait 0\nclick Nobody\n", "bad.txt"));
  bool ok = true;
  // Stops at the first false from BeforeFrame, so the error read below is the one that ended the
  // script.
  for (int i = 0; i < 5 && ok; ++i) {
    ok = bad.BeforeFrame();
    t.Step();
  }
  EXPECT_FALSE(ok);
  EXPECT_EQ(bad.Error(), "script bad.txt:2: no object or control \"Nobody\" to click");
}

TEST(CommandLine, OptionsAreReadAndBadOnesRefused) {
  std::string err;
  auto p = app::ParseOptions({"--headless", "--size", "640x480", "--seconds", "1.5", "--fixed-dt", "0.02", "--screen",
                              "Gallery", "--seed", "42", "--content-dir", "/c", "--data-dir", "/d"},
                             &err);
  ASSERT_TRUE(p) << err;
  EXPECT_TRUE(p->options.headless);
  EXPECT_EQ(p->options.width, 640);
  EXPECT_EQ(p->options.height, 480);
  EXPECT_DOUBLE_EQ(p->options.seconds, 1.5);
  EXPECT_FLOAT_EQ(p->options.fixedDt, 0.02f);
  EXPECT_EQ(p->options.seed, 42u);
  EXPECT_EQ(p->options.contentDir, "/c");
  EXPECT_EQ(app::ParseOptions({"--renderer", "software"}, &err)->options.renderer, "software");
  // Among the refusals are a size without its height, a size in hexadecimal, a time step of zero,
  // a negative frame count, an option without its value and a renderer of unknown name.
  for (std::vector<std::string> bad : {std::vector<std::string>{"--size", "640"},
                                       {"--size", "0x10"},
                                       {"--fixed-dt", "0"},
                                       {"--frames", "-3"},
                                       {"--seconds"},
                                       {"--bogus"},
                                       {"--renderer", "vulkan"},
                                       {"--simulated-clock"}}) {
    EXPECT_FALSE(app::ParseOptions(bad, &err)) << bad[0];
    // Whatever the fault, the message must point the user to --help.
    EXPECT_NE(err.find("--help"), std::string::npos);
  }
}

// Joined unquoted into shell commands, so the build path must hold no spaces or other characters
// special to a shell.
const std::string kApp = std::string(BIMSY_BINARY_DIR) + "/bimsy-toddlers";

// Error output is merged into standard output, so tests can look for messages in one string. The
// pipe is read to its end before pclose, or a command with much to print could block on a full
// pipe. The result is -1 when the shell cannot be started or is ended by a signal.
int Shell(const std::string& command, std::string* output = nullptr) {
  const std::string cmd = command + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  char buf[512];
  std::string out;
  while (fgets(buf, sizeof buf, p)) out += buf;
  const int st = pclose(p);
  if (output) *output = out;
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

int RunApp(const std::string& args, std::string* output = nullptr) { return Shell(kApp + " " + args, output); }

TEST(CommandLine, HeadlessRunWritesTheScreenshotAndScriptsFailWithStatus2) {
  const auto dir = platform_test::TempDir("cli");
  const auto shot = dir / "shot.png";
  const std::string common = "--headless --data-dir " + (dir / "data").string() + " --fixed-dt 0.05 ";
  EXPECT_EQ(RunApp(common + "--screen TipForParents --seconds 1 --screenshot " + shot.string()), 0);
  // A missing file fails here too: file_size throws when there is nothing to measure.
  EXPECT_GT(std::filesystem::file_size(shot), 1000u);

  std::ofstream(dir / "bad.txt") << "wait 0.1\n\nhop 1 2\n";
  std::string out;
  EXPECT_EQ(RunApp(common + "--script " + (dir / "bad.txt").string(), &out), 2);
  EXPECT_NE(out.find("bad.txt:3: unknown command \"hop\""), std::string::npos) << out;

  // There is no --seconds in this run: the script's own quit has to end it.
  std::ofstream(dir / "good.txt") << "drag 324 968 724 1398 0.2\nscreenshot " << (dir / "mid.png").string()
                                  << "\nquit\n";
  EXPECT_EQ(RunApp(common + "--script " + (dir / "good.txt").string(), &out), 0) << out;
  EXPECT_TRUE(std::filesystem::exists(dir / "mid.png"));

  EXPECT_EQ(RunApp(common + "--screen NoSuchScreen --frames 1", &out), 2);
  EXPECT_EQ(RunApp("--size nonsense", &out), 2);
  EXPECT_EQ(RunApp("--help", &out), 0);
  EXPECT_NE(out.find("--headless"), std::string::npos);
}

// Whether some process holds the lock file (taking it here would block).
bool LockHeld(const std::filesystem::path& file) {
  // O_CLOEXEC keeps this descriptor out of processes started meanwhile; an inherited copy would
  // hold on to a lock taken here.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  // A file not there yet counts as not held, so a caller can start polling before the app has
  // created it.
  if (fd < 0) return false;
  // LOCK_NB makes flock return at once instead of waiting. If the lock was free, this call has
  // just taken it, and closing the descriptor gives it back.
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return held;
}

TEST(CommandLine, OneAppPerDataFolderAndAKilledOneLeavesNoLockBehind) {
  const auto dir = platform_test::TempDir("lock");
  const std::string data = (dir / "data").string();
  std::vector<std::string> args = {kApp,       "--headless",    "--data-dir", data,
                                   "--screen", "TipForParents", "--seconds",  "60"};
  // The pointers lead into the strings of args, so args must stay unchanged until the spawn.
  // posix_spawn finds the end of the list by the null pointer.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t first = -1;
  // Spawned without a shell in between, so the process id is the app's own and SIGKILL reaches the
  // holder of the lock.
  ASSERT_EQ(posix_spawn(&first, kApp.c_str(), nullptr, nullptr, argv.data(), environ), 0);
  // Whatever fails below, the first app does not outlive the test.
  struct Reaper {
    pid_t pid;
    // A failed ASSERT returns from the test, and this destructor still runs. Waiting after the
    // kill collects the dead child, so no zombie stays behind. A pid of -1 turns it off.
    ~Reaper() {
      if (pid > 0 && ::kill(pid, SIGKILL) == 0) ::waitpid(pid, nullptr, 0);
    }
  } reaper{first};
  const auto lockFile = dir / "data" / "bimsy-toddlers.lock";
  // Polls for up to 600 × 25 ms = 15 s, since the app takes its lock some time after the spawn
  // returns.
  for (int i = 0; i < 600 && !LockHeld(lockFile); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  ASSERT_TRUE(LockHeld(lockFile));

  std::string out;
  EXPECT_EQ(RunApp("--headless --data-dir " + data + " --screen TipForParents --frames 1", &out), 3);
  // Compares the whole output: the second copy must print this line and nothing else.
  EXPECT_EQ(out, "bimsy-toddlers: another copy is already running on the data folder " + data + "\n");
  // Another folder is another app.
  EXPECT_EQ(RunApp("--headless --data-dir " + (dir / "other").string() + " --screen TipForParents --frames 1", &out), 0)
      << out;

  ::kill(first, SIGKILL);
  ::waitpid(first, nullptr, 0);
  // The child has been collected, so its number may now belong to another process, which the
  // reaper must not kill.
  reaper.pid = -1;
  // The kernel drops a flock when its holder dies, even by SIGKILL. A lock file left on disk
  // therefore does not stop the next start below.
  EXPECT_FALSE(LockHeld(lockFile));
  EXPECT_EQ(RunApp("--headless --data-dir " + data + " --screen TipForParents --frames 1", &out), 0) << out;
}

// An empty or damaged catalogue left --autoplay waiting for ever.
TEST(CommandLine, AutoplayWithNoPlayablePuzzleStopsWithStatus2) {
  const auto dir = platform_test::TempDir("autoplay");
  // In order: an empty file, one cut off after its opening tags, a whole one without scenes, and
  // one whose only scene has a background and no other sprite.
  const char* catalogues[] = {"", "<IRSceneCollection><IRScenes>", "<IRSceneCollection><IRScenes/></IRSceneCollection>",
                              "<IRSceneCollection><IRScenes><IRScene puzzle_ID=\"x\" bundle_id=\"9\"><IRSprites>"
                              "<IRSprite type=\"background\" file=\"x.png\"/></IRSprites></IRScene></IRScenes>"
                              "</IRSceneCollection>"};
  for (const char* catalogue : catalogues) {
    std::ofstream(dir / "scenes.xml", std::ios::trunc) << catalogue;
    std::string out;
    // When its 60 s run out, timeout ends with status 124, so an app that waits for ever fails the
    // comparison with 2 and does not hang the tests.
    EXPECT_EQ(Shell("timeout 60 " + kApp + " --headless --data-dir " + (dir / "data").string() + " --content-dir " +
                        dir.string() + " --fixed-dt 0.05 --autoplay 1",
                    &out),
              2)
        << catalogue << "\n"
        << out;
    EXPECT_NE(out.find("autoplay: the scene catalogue has no puzzle to play; stopping"), std::string::npos) << out;
  }
}

// With the day's play used up it waited on the night screen for ever.
TEST(CommandLine, AutoplayWithTheDaysPlayUsedUpSaysWhyAndStopsWithStatus2) {
  const auto dir = platform_test::TempDir("autoplay-night");
  // An ofstream creates a file but no folders, so the data folder has to exist before family.json
  // is written.
  std::filesystem::create_directories(dir / "data");
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // The record must carry the local date of today to count against today's play.
  localtime_r(&now, &local);
  char today[16];
  std::strftime(today, sizeof today, "%Y-%m-%d", &local);
  // The limit of 10 minutes is 600 s, and the 650 s recorded for today are past it.
  std::ofstream(dir / "data/family.json") << R"({"children": [{"animal": "fox", "name": "", "folder": ""}],
      "dailyLimitMinutes": 10, "play": {"child1": {"date": ")"
                                          << today << R"(", "seconds": 650}}})";
  std::string out;
  EXPECT_EQ(Shell("timeout 60 " + kApp + " --headless --data-dir " + (dir / "data").string() +
                      " --fixed-dt 0.05 --autoplay 1",
                  &out),
            2)
      << out;
  EXPECT_NE(out.find("--autoplay cannot play: the day's play limit is used up"), std::string::npos) << out;
}

// A name being typed when the app ends is kept.
TEST(CommandLine, AQuitWhileANameIsTypedKeepsTheName) {
  const auto dir = platform_test::TempDir("quit-typing");
  // The quit follows the typing with no Return and no click elsewhere, so nothing but the ending
  // of the app can complete the entry.
  std::ofstream(dir / "type.txt")
      << "wait 0.2\nclick Button5\nwait 0.1\nclick InputName1\nwait 0.1\ntype Mia\nwait 0.1\nquit\n";
  std::string out;
  ASSERT_EQ(RunApp("--headless --fixed-dt 0.05 --screen ParentCorner --data-dir " + (dir / "data").string() +
                       " --script " + (dir / "type.txt").string(),
                   &out),
            0)
      << out;
  std::ifstream f(dir / "data/family.json");
  std::stringstream text;
  text << f.rdbuf();
  // Searched with its quotes, so the name must stand in the file as a complete JSON string.
  EXPECT_NE(text.str().find("\"Mia\""), std::string::npos) << text.str();
}

// A logout or shutdown ends the app with a signal: it saves and ends at once, no gate.
TEST(CommandLine, SigtermAndSigintMidPuzzleSaveAndEndWithStatus0) {
  // Each signal gets a new folder, so the log and the saved puzzle of the first round cannot
  // satisfy the checks of the second.
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    const auto dir = platform_test::TempDir("signal");
    const std::string data = (dir / "data").string();
    // Fifty puzzles keep the app busy long after the first is solved, so the signal finds it still
    // playing.
    std::vector<std::string> args = {kApp, "--headless", "--fixed-dt", "0.02", "--data-dir", data, "--autoplay", "50"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, kApp.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    struct Reaper {
      pid_t pid;
      ~Reaper() {
        if (pid > 0 && ::kill(pid, SIGKILL) == 0) ::waitpid(pid, nullptr, 0);
      }
    } reaper{pid};
    const auto log = dir / "data/bimsy-toddlers.log";
    // Reads the whole log afresh on each call, because the app is still adding to it. A log that
    // does not exist yet reads as empty and gives false.
    auto logHas = [&](const std::string& s) {
      std::ifstream f(log);
      std::stringstream ss;
      ss << f.rdbuf();
      return ss.str().find(s) != std::string::npos;
    };
    // Waits for the first solved puzzle (60 s at most on a busy machine), then signals mid-puzzle.
    for (int i = 0; i < 2400 && !logHas("autoplay: puzzle 1 of 50 solved"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ASSERT_TRUE(logHas("autoplay: puzzle 1 of 50 solved")) << "the first puzzle was never solved";
    ASSERT_EQ(::kill(pid, signal), 0);
    int status = -1;
    pid_t done = 0;
    // WNOHANG returns 0 while the app still runs, so this waits at most 400 × 25 ms = 10 s. An
    // error returns -1, which ends the loop and fails the check below.
    for (int i = 0; i < 400 && done == 0; ++i) {
      done = ::waitpid(pid, &status, WNOHANG);
      if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ASSERT_EQ(done, pid) << "the app did not end within 10 s of the signal";
    reaper.pid = -1;
    // A process that simply dies of SIGTERM or SIGINT has no exit status. WIFEXITED therefore
    // shows that the app handled the signal and left by itself.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::ifstream hash(dir / "data/PlayerHash.txt");
    std::stringstream text;
    text << hash.rdbuf();
    EXPECT_NE(text.str().find("Scene Completed"), std::string::npos) << "the solved puzzle is on disk";
    EXPECT_TRUE(logHas("saving and quitting"));
  }
}

TEST(CommandLine, DumpDataPrintsEachFileWithThePreferencesDeciphered) {
  const auto dir = platform_test::TempDir("dump");
  const auto data = dir / "data";
  {
    // The enciphered preference file, written by the store itself.
    engine::EngineOptions eo;
    eo.dataDir = data;
    eo.logToStderr = false;
    engine::Engine e(eo);
    testutil::ResetAppStatics();
    // Switched on before the value is set and flushed, so the store writes AdvancedPlayerHash.txt,
    // the file the dump has to decipher.
    PlayerHash::EnableEncryption(true);
    PlayerHash::SetString("Space_01", "Scene Completed");
    PlayerHash::Flush();
    testutil::ResetAppStatics();
  }
  ASSERT_TRUE(std::filesystem::exists(data / "AdvancedPlayerHash.txt"));
  std::filesystem::create_directories(data / "sub");
  // The dump must add the missing line end, or the next "---" header would run on from the text.
  // The last expected piece below checks this.
  std::ofstream(data / "sub" / "note.txt") << "no line end";
  std::ofstream(data / "settings.json") << "{\"LastPuzzleSolvedInTheme0\": 2}\n";

  std::string out;
  ASSERT_EQ(RunApp("--dump-data --data-dir " + data.string(), &out), 0) << out;
  // The player's identifier differs from run to run, so the text is checked in pieces on either
  // side of it.
  for (const char* expected :
       {"--- AdvancedPlayerHash.txt (deciphered)\nPLAYER_GUID : ",
        " ; Space_01 : Scene Completed : System.String\n--- AdvancedPlayerHash.txt.key\n",
        "--- settings.json\n{\"LastPuzzleSolvedInTheme0\": 2}\n", "--- sub/note.txt\nno line end\n--- end\n"}) {
    EXPECT_NE(out.find(expected), std::string::npos) << expected << "\nin:\n" << out;
  }
  EXPECT_LT(out.find("--- AdvancedPlayerHash.txt"), out.find("--- settings.json")) << "name order";

  // A changed device identifier: read with the key kept beside the store.
  std::filesystem::remove(data / "device-id");
  // With another identifier the contents must still be readable, and the header must now say that
  // the key file was used.
  std::ofstream(data / "device-id") << "zzzz0123456789abcdef0123456789ab\n";
  ASSERT_EQ(RunApp("--dump-data --data-dir " + data.string(), &out), 0) << out;
  EXPECT_NE(out.find("--- AdvancedPlayerHash.txt (deciphered with the key kept beside it)\nPLAYER_GUID"),
            std::string::npos)
      << out;
  // Another device's file without its key cannot be read, and says so.
  std::filesystem::remove(data / "AdvancedPlayerHash.txt.key");
  // Still status 0: one unreadable file is reported in its header and does not make the dump fail.
  ASSERT_EQ(RunApp("--dump-data --data-dir " + data.string(), &out), 0) << out;
  EXPECT_NE(out.find("--- AdvancedPlayerHash.txt (cannot be deciphered)"), std::string::npos) << out;
  EXPECT_TRUE(std::filesystem::exists(data / "AdvancedPlayerHash.txt")) << "a dump moves nothing aside";
}

// A cut layout gave a black screen for ever (and an autoplay thousands of
// error lines): damaged shipped data is an install fault, said in one line.
TEST(CommandLine, ADamagedShippedLayoutEndsTheAppWithStatus2) {
  const auto dir = platform_test::TempDir("install");
  // The damage is done to a copy of the assets, so the other tests keep an intact set.
  std::filesystem::copy(BIMSY_ASSET_DIR, dir / "assets", std::filesystem::copy_options::recursive);
  const auto home = dir / "assets" / "screens" / "KIPO_Home.json";
  const std::string text = engine::ReadWholeFile(home).value_or("");
  // A layout that is missing or cannot be read arrives here as an empty string and stops the test.
  // Otherwise "half the text" would be no different from the empty case.
  ASSERT_GT(text.size(), 100u);
  // Cut, empty, and nested far deeper than any reader should follow (a stack overflow once).
  const std::string damaged[] = {text.substr(0, text.size() / 2), "",
                                 "{\"objects\": " + std::string(100000, '[') + std::string(100000, ']') + "}"};
  // Each case replaces the whole file and is made from the text read at the start, so damage does
  // not add up from one round to the next.
  for (const auto& bad : damaged) {
    const std::string start = "KIPO_Home";
    ASSERT_TRUE(engine::WriteFileAtomically(home, bad));
    std::string out;
    // The --seconds 3 is only a limit: an app that carried on despite the damage would stop by
    // itself and fail on its status.
    EXPECT_EQ(RunApp("--headless --fixed-dt 0.05 --seconds 3 --data-dir " + (dir / "data").string() + " --assets-dir " +
                         (dir / "assets").string() + " --screen " + start,
                     &out),
              2)
        << out;
    const std::string line = "bimsy-toddlers: the installed data is damaged: the screen \"KIPO_Home\" is unreadable";
    EXPECT_NE(out.find(line), std::string::npos) << out;
    // The first and last places found are the same only if the line appears once, so a message
    // repeated every frame fails here.
    EXPECT_EQ(out.find(line), out.rfind(line)) << "one line: " << out;
  }
}

TEST(CommandLine, WithoutADisplayTheWindowedAppNamesHeadless) {
  // Its own data folder: a copy of the app running on the user's would answer first.
  const auto dir = platform_test::TempDir("nodisplay");
  std::string out;
  // SDL could otherwise reach a desktop through X11 or Wayland, or be given a driver by
  // SDL_VIDEODRIVER, and the windowed start would succeed.
  EXPECT_EQ(Shell("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + kApp + " --data-dir " +
                      (dir / "data").string() + " --frames 1",
                  &out),
            2);
  EXPECT_NE(out.find("--headless"), std::string::npos) << out;
}

}  // namespace
