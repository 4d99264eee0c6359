// SPDX-License-Identifier: GPL-3.0-or-later
// Side by side with other toddler apps and the limit (the least a picture
// app can do: bimsy_limit) on one X display (bench/vs-peers.sh starts Xvfb):
// launch to window, launch to the first frame of the working screen, resident
// memory and CPU seconds over an idle spell after it, as medians of
// interleaved runs; and resident memory after a number of autoplayed puzzles
// in a window. Every app runs with its settings kept from a first start, as a
// returning family has them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;

double Ms(SteadyClock::time_point a, SteadyClock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

struct Options {
  std::string ours;        // the app's executable
  std::string contentDir;  // its content folder
  std::string limit;       // bimsy_limit
  std::string cores;       // every program runs on these processors ("0,1", "0-3"; empty: all)
  std::string workDir = "/tmp/bimsy-vs-peers";
  int runs = 5;
  double settle = 5.0;  // seconds after the working screen shows: memory read, idle spell starts
  double idle = 20.0;   // seconds of the idle spell
  int puzzles = 10;     // autoplayed puzzles for the memory-after-play figure (0: skip)
  int theme = 0;        // puzzles of a theme, autoplayed for the frame intervals (0: skip; 24 is one theme)
  std::string only;     // run just these (names separated by commas)
};

struct Peer {
  std::string name;
  std::vector<std::string> argv;
  std::string home;       // HOME for the runs, kept from the first start
  double workBy = 3.0;    // seconds after the window by which the working screen has surely shown
  bool animated = false;  // never settles: no full frame, memory and the idle spell timed from the window
  bool installed = true;
  std::string missing;
};

// "0,1" or "0-3,6" as a processor set; false when it names none or is malformed.
bool ParseCores(const std::string& list, cpu_set_t* set) {
  CPU_ZERO(set);
  std::istringstream parts(list);
  int count = 0;
  for (std::string part; std::getline(parts, part, ',');) {
    int first = 0, last = 0;
    char dash = 0;
    std::istringstream p(part);
    if (!(p >> first)) return false;
    last = first;
    if (p >> dash && (dash != '-' || !(p >> last))) return false;
    if (first < 0 || last < first || last >= CPU_SETSIZE) return false;
    for (int c = first; c <= last; ++c) CPU_SET(c, set), ++count;
  }
  return count > 0;
}

// NAN stands for a figure that could not be taken. Median drops it, Fmt prints it as "-" and the
// goal table calls it not measured, so one failed reading doesn't spoil a run.
struct Sample {
  double windowMs = NAN;
  double fullMs = NAN;
  double rssMb = NAN;
  double idleCpu = NAN;
};

// utime + stime of every thread of the process, in seconds.
std::optional<double> CpuSeconds(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // The program name sits in parentheses and may itself contain spaces or brackets, so the search
  // goes for the last closing one.
  const auto close = text.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  // Skipping the bracket and the space makes fields[0] the state, which is field 3. Field n is
  // thus at index n - 3: utime at 11 and stime at 12.
  std::istringstream rest(text.substr(close + 2));
  std::vector<std::string> fields;
  for (std::string s; rest >> s;) fields.push_back(s);
  // After the name: state is field 3, utime 14 and stime 15 (1-based).
  if (fields.size() < 13) return std::nullopt;
  // The kernel counts these times in clock ticks: at 100 ticks a second, 250 ticks are 2.5
  // seconds.
  const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
  return (std::stod(fields[11]) + std::stod(fields[12])) / ticks;
}

// The line gives kB, and stod skips the leading blanks and stops at the unit: 204800 kB becomes
// 200 MB. A process that has ended has no such line, which gives nullopt.
std::optional<double> RssMb(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(f, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return std::nullopt;
}

// The program's full path: on PATH, or in /usr/games (where Debian puts games).
std::string FindProgram(const std::string& exe) {
  // A name with a slash is taken as a path and is not searched for.
  if (exe.find('/') != std::string::npos) return access(exe.c_str(), X_OK) == 0 ? exe : "";
  const char* path = std::getenv("PATH");
  // The extra folder comes last, so a program found on PATH wins. Empty PATH entries are skipped
  // rather than read as the current folder.
  std::istringstream dirs(std::string(path ? path : "") + ":/usr/games");
  for (std::string d; std::getline(dirs, d, ':');) {
    if (!d.empty() && access((d + "/" + exe).c_str(), X_OK) == 0) return d + "/" + exe;
  }
  return "";
}

std::string DebianVersion(const std::string& package) {
  std::string version;
  // Single quotes keep the shell from expanding ${Version}, which dpkg-query must see itself. The
  // package name is pasted in as it is, so it must be a plain word.
  if (FILE* p = popen(("dpkg-query -W -f='${Version}' " + package + " 2>/dev/null").c_str(), "r")) {
    char buf[128];
    while (std::fgets(buf, sizeof buf, p)) version += buf;
    pclose(p);
  }
  return version.empty() ? "?" : version;
}

pid_t Launch(const Options& opt, const Peer& peer, const std::string& logFile) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  cpu_set_t cores;
  if (!opt.cores.empty() && ParseCores(opt.cores, &cores)) sched_setaffinity(0, sizeof cores, &cores);
  setenv("HOME", peer.home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (peer.home + "/.config").c_str(), 1);
  setenv("XDG_DATA_HOME", (peer.home + "/.local/share").c_str(), 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (FILE* log = std::fopen(logFile.c_str(), "w")) {
    dup2(fileno(log), 1);
    dup2(fileno(log), 2);
  }
  std::vector<char*> args;
  for (const auto& a : peer.argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  _exit(127);
}

// Asks the process to end, checks 50 times at 20 ms intervals, about a second in all, then kills
// it. The waitpid calls also reap it, so no zombie is left behind.
void Stop(pid_t pid) {
  kill(pid, SIGTERM);
  for (int i = 0; i < 50; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// Every 4th pixel of every 4th row of what the screen shows of the window,
// as 0xRRGGBB. Read from the root window: a GL window's own contents read
// back black.
std::vector<uint32_t> Capture(Display* dpy, Window w, int width, int height) {
  std::vector<uint32_t> out;
  const Window root = DefaultRootWindow(dpy);
  int x = 0, y = 0;
  Window child;
  // Finds where the window's corner lies on the screen. If the window has gone, the result is an
  // empty picture, which the sampling loop ignores.
  if (!XTranslateCoordinates(dpy, w, root, 0, 0, &x, &y, &child)) return out;
  const int sw = DisplayWidth(dpy, DefaultScreen(dpy)), sh = DisplayHeight(dpy, DefaultScreen(dpy));
  x = std::clamp(x, 0, sw - 1);
  y = std::clamp(y, 0, sh - 1);
  // XGetImage fails when the rectangle reaches past the screen, so the size is cut: a window 1024
  // wide at x = 100 on a screen 1024 wide is read 924 pixels wide.
  width = std::min(width, sw - x);
  height = std::min(height, sh - y);
  XImage* img =
      XGetImage(dpy, root, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!img) return out;
  out.reserve(static_cast<size_t>(width / 4) * static_cast<size_t>(height / 4));
  for (int py = 0; py < height; py += 4) {
    // The mask drops whatever lies above the 24 colour bits, so equal colours compare equal. A
    // window of 1024 × 768 yields 256 × 192 = 49152 samples.
    for (int px = 0; px < width; px += 4) out.push_back(static_cast<uint32_t>(XGetPixel(img, px, py)) & 0xFFFFFFu);
  }
  XDestroyImage(img);
  return out;
}

// Share of samples whose colour differs noticeably.
double Difference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  // Pictures of different size can't be compared sample by sample, so they count as wholly
  // different; a resized window thus starts a new picture.
  if (a.size() != b.size() || a.empty()) return 1.0;
  size_t differ = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    int worst = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      // The largest gap among the three channels decides, not their sum. A channel going from 100
      // to 124 is still the same colour, while 125 counts as different.
      const int d = std::abs(static_cast<int>((a[i] >> shift) & 255u) - static_cast<int>((b[i] >> shift) & 255u));
      worst = std::max(worst, d);
    }
    if (worst > 24) ++differ;
  }
  return static_cast<double>(differ) / static_cast<double>(a.size());
}

std::string Fmt(double v, int decimals) {
  if (std::isnan(v)) return "-";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// Xlib's default handler ends the program on an error. The measured app may destroy a window
// between its event and the query about it; with this handler the call just reports failure.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// One run: launch, watch for the window, sample its picture until the
// settle time, then read memory and the CPU over the idle spell.
std::optional<Sample> MeasureOnce(const Options& opt, const Peer& peer, bool idleSpell, int run) {
  // The display now and then refuses a connection while a run before ours lets go of its own.
  Display* dpy = nullptr;
  for (int attempt = 0; attempt < 20 && !(dpy = XOpenDisplay(nullptr)); ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (!dpy) {
    std::fprintf(stderr, "vs-peers: cannot open the X display (DISPLAY=%s)\n", std::getenv("DISPLAY"));
    return std::nullopt;
  }
  XSetErrorHandler(IgnoreXErrors);
  const Window root = DefaultRootWindow(dpy);
  XSelectInput(dpy, root, SubstructureNotifyMask);
  XSync(dpy, True);
  const std::string log = opt.workDir + "/" + peer.name + "-" + std::to_string(run) + ".log";
  const auto start = SteadyClock::now();
  const pid_t pid = Launch(opt, peer, log);
  Sample s;
  Window win = 0;
  int width = 0, height = 0;
  const auto deadline = start + std::chrono::seconds(30);
  while (!win && SteadyClock::now() < deadline) {
    while (XPending(dpy)) {
      XEvent e;
      XNextEvent(dpy, &e);
      if (e.type == MapNotify && e.xmap.event == root && !e.xmap.override_redirect) {
        XWindowAttributes a;
        if (XGetWindowAttributes(dpy, e.xmap.window, &a) && a.width > 64 && a.height > 64) {
          win = e.xmap.window;
          width = a.width;
          height = a.height;
          s.windowMs = Ms(start, SteadyClock::now());
        }
      }
    }
    if (!win) {
      if (waitpid(pid, nullptr, WNOHANG) == pid) break;
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  }
  if (!win) {
    std::fprintf(stderr, "vs-peers: %s showed no window (log %s)\n", peer.name.c_str(), log.c_str());
    Stop(pid);
    XCloseDisplay(dpy);
    return std::nullopt;
  }
  const auto mapped = SteadyClock::now();
  // Pictures that differ from the one before, with when they were seen.
  std::vector<std::pair<double, std::vector<uint32_t>>> seen;
  const auto sampleUntil = mapped + std::chrono::duration<double>(peer.workBy);
  while (SteadyClock::now() < sampleUntil) {
    // A window made anew (SDL does so to add GL to it) takes the old one's place.
    while (XPending(dpy)) {
      XEvent e;
      XNextEvent(dpy, &e);
      if (e.type == MapNotify && e.xmap.event == root && !e.xmap.override_redirect) win = e.xmap.window;
    }
    XWindowAttributes a;
    if (XGetWindowAttributes(dpy, win, &a)) {
      width = a.width;
      height = a.height;
    }
    auto pic = Capture(dpy, win, width, height);
    const double at = Ms(start, SteadyClock::now());
    if (!pic.empty() && (seen.empty() || Difference(seen.back().second, pic) > 0.0)) {
      seen.emplace_back(at, std::move(pic));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // The working screen is the last picture seen; its first frame is the
  // first picture within 1% of it (small idle animations stay below that, a
  // splash screen does not).
  if (!seen.empty() && std::getenv("BIMSY_VS_PEERS_DUMP")) {
    // Every distinct picture seen, as PPM (a quarter of the size), for checking the detection.
    for (size_t i = 0; i < seen.size(); ++i) {
      const std::string file = opt.workDir + "/" + peer.name + "-" + std::to_string(run) + "-" + std::to_string(i) +
                               "-" + Fmt(seen[i].first, 0) + "ms.ppm";
      if (FILE* f = std::fopen(file.c_str(), "wb")) {
        const int w = (width + 3) / 4, h = static_cast<int>(seen[i].second.size()) / w;
        std::fprintf(f, "P6\n%d %d\n255\n", w, h);
        for (uint32_t px : seen[i].second) {
          const unsigned char rgb[3] = {static_cast<unsigned char>(px >> 16), static_cast<unsigned char>(px >> 8),
                                        static_cast<unsigned char>(px)};
          std::fwrite(rgb, 1, 3, f);
        }
        std::fclose(f);
      }
    }
  }
  if (!seen.empty() && !peer.animated) {
    const auto& settled = seen.back().second;
    for (const auto& [at, pic] : seen) {
      if (Difference(pic, settled) < 0.01) {
        s.fullMs = at;
        break;
      }
    }
  }
  // Memory and the idle spell from the settle time after the working screen.
  const double workingMs = std::isnan(s.fullMs) ? Ms(start, mapped) : s.fullMs;
  std::this_thread::sleep_until(std::max(
      SteadyClock::now(), start + std::chrono::duration_cast<SteadyClock::duration>(
                                      std::chrono::duration<double, std::milli>(workingMs + opt.settle * 1000.0))));
  if (auto r = RssMb(pid)) s.rssMb = *r;
  if (idleSpell) {
    const auto c0 = CpuSeconds(pid);
    std::this_thread::sleep_for(std::chrono::duration<double>(opt.idle));
    const auto c1 = CpuSeconds(pid);
    if (c0 && c1) s.idleCpu = *c1 - *c0;
  }
  Stop(pid);
  XCloseDisplay(dpy);
  return s;
}

// Memory after autoplayed puzzles: the largest resident size seen in the
// last second before the app quits on its own.
std::optional<double> RssAfterPuzzles(const Options& opt, const Peer& peer) {
  const pid_t pid = Launch(opt, peer, opt.workDir + "/" + peer.name + "-puzzles.log");
  std::vector<double> recent;
  const auto deadline = SteadyClock::now() + std::chrono::minutes(10);
  int status = 0;
  while (SteadyClock::now() < deadline) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      if (recent.empty()) return std::nullopt;
      return *std::max_element(recent.begin(), recent.end());
    }
    if (auto r = RssMb(pid)) {
      recent.push_back(*r);
      if (recent.size() > 10) recent.erase(recent.begin());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  Stop(pid);
  return std::nullopt;
}

double Median(std::vector<double> v) {
  // NAN must go before sorting, since it breaks the ordering std::sort relies on. So {3, NAN, 1,
  // 2} gives 2, and an even count gives the mean of the middle two.
  v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return std::isnan(x); }), v.end());
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

int Usage() {
  std::fputs(
      "usage: bimsy_vs_peers --ours PATH --content-dir DIR [--limit PATH] [--runs N] [--cores LIST]\n"
      "                      [--settle S] [--idle S] [--puzzles N] [--theme N] [--work-dir DIR]\n"
      "                      [--only NAME,NAME...]\n"
      "Needs an X display (bench/vs-peers.sh starts Xvfb). --cores 0,1 runs every program on\n"
      "those processors (a cheap tablet's two cores).\n",
      stderr);
  return 2;
}

bool Reset(const std::string& dir) {
  const std::string reset = "rm -rf '" + dir + "' && mkdir -p '" + dir + "'";
  return std::system(reset.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // lines in order with the runs' lines on stderr
  Options opt;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--ours")
      opt.ours = next();
    else if (a == "--content-dir")
      opt.contentDir = next();
    else if (a == "--limit")
      opt.limit = next();
    else if (a == "--cores")
      opt.cores = next();
    else if (a == "--runs")
      opt.runs = std::atoi(next().c_str());
    else if (a == "--settle")
      opt.settle = std::atof(next().c_str());
    else if (a == "--idle")
      opt.idle = std::atof(next().c_str());
    else if (a == "--puzzles")
      opt.puzzles = std::atoi(next().c_str());
    else if (a == "--theme")
      opt.theme = std::atoi(next().c_str());
    else if (a == "--work-dir")
      opt.workDir = next();
    else if (a == "--only")
      opt.only = next();
    else
      return Usage();
  }
  cpu_set_t cores;
  if (opt.ours.empty() || opt.contentDir.empty() || opt.runs < 1 || opt.settle <= 0.0 || opt.idle <= 0.0 ||
      (!opt.cores.empty() && !ParseCores(opt.cores, &cores))) {
    return Usage();
  }
  std::string mk = "mkdir -p '" + opt.workDir + "'";
  if (std::system(mk.c_str()) != 0) return 1;
  std::printf("vs-peers: every program on %s\n",
              opt.cores.empty() ? "all processors" : ("processors " + opt.cores).c_str());

  auto ours = [&](const std::string& name, std::vector<std::string> extra) {
    Peer p;
    p.name = name;
    p.home = opt.workDir + "/home-" + name;
    p.argv = {opt.ours, "--size", "1024x768", "--content-dir", opt.contentDir, "--data-dir", p.home + "/data"};
    for (auto& e : extra) p.argv.push_back(std::move(e));
    p.installed = access(opt.ours.c_str(), X_OK) == 0;
    if (!p.installed) p.missing = opt.ours + " is not built";
    return p;
  };
  std::vector<Peer> peers;
  peers.push_back(ours("ours-home", {}));
  peers.push_back(ours("ours-playtime", {"--screen", "PlayTime_Space"}));
  peers.back().animated = true;  // bubbles drift
  // Other toddler apps from Debian, windowed and silent, each measured at its
  // working screen: Tux Paint's drawing screen follows a splash of about
  // 5 s (no option skips it), GCompris's menu comes within about 3 s.
  const struct {
    const char* name;
    std::vector<std::string> args;
    double workBy;
  } others[] = {{"tuxpaint", {"--windowed", "--nosound"}, 9.0}, {"gcompris-qt", {"--window", "--mute"}, 6.0}};
  for (const auto& o : others) {
    Peer p;
    p.name = o.name;
    p.home = opt.workDir + "/home-" + p.name;
    p.workBy = o.workBy;
    const std::string exe = FindProgram(o.name);
    p.installed = !exe.empty();
    if (p.installed) {
      p.argv = {exe};
      p.argv.insert(p.argv.end(), o.args.begin(), o.args.end());
      std::printf("vs-peers: %s %s\n", o.name, DebianVersion(o.name).c_str());
    } else {
      p.missing = std::string(o.name) + " is not installed (Debian package " + o.name + ")";
    }
    peers.push_back(p);
  }
  {
    // The home screen's own background: the same picture decoding and copy as ours.
    Peer p;
    p.name = "limit";
    p.home = opt.workDir + "/home-limit";
    const std::string picture = opt.contentDir + "/ui/home_background.png";
    p.argv = {opt.limit, picture};
    p.installed = !opt.limit.empty() && access(opt.limit.c_str(), X_OK) == 0 && access(picture.c_str(), R_OK) == 0;
    if (!p.installed) p.missing = (opt.limit.empty() ? "--limit not given" : opt.limit) + " or " + picture + " missing";
    peers.push_back(p);
  }
  if (!opt.only.empty()) {
    const std::string only = "," + opt.only + ",";
    std::erase_if(peers, [&](const Peer& p) { return only.find("," + p.name + ",") == std::string::npos; });
  }
  std::vector<Peer*> active;
  for (auto& p : peers) {
    if (p.installed) {
      active.push_back(&p);
    } else {
      std::printf("skipped %s: %s\n", p.name.c_str(), p.missing.c_str());
    }
  }
  // A first start of each makes its settings and caches, kept for the runs:
  // GCompris's first-run welcome dialog alone burns about 5 s of CPU a second.
  for (Peer* p : active) {
    if (!Reset(p->home)) return 1;
    Options first = opt;
    first.settle = 1.0;
    if (!MeasureOnce(first, *p, false, 0)) {
      std::printf("skipped %s: its first start showed no window\n", p->name.c_str());
      p->installed = false;
    }
  }
  std::erase_if(active, [](const Peer* p) { return !p->installed; });
  std::vector<std::vector<Sample>> samples(active.size());
  for (int run = 0; run < opt.runs; ++run) {
    for (size_t k = 0; k < active.size(); ++k) {
      Peer& p = *active[k];
      if (auto s = MeasureOnce(opt, p, true, run + 1)) {
        samples[k].push_back(*s);
        std::fprintf(stderr, "  run %d %-14s window %s ms, full frame %s ms, rss %s MB, idle cpu %s s\n", run + 1,
                     p.name.c_str(), Fmt(s->windowMs, 0).c_str(), Fmt(s->fullMs, 0).c_str(), Fmt(s->rssMb, 1).c_str(),
                     Fmt(s->idleCpu, 2).c_str());
      }
    }
  }
  std::vector<Sample> medians(active.size());
  for (size_t k = 0; k < active.size(); ++k) {
    std::vector<double> w, f, r, c;
    for (const auto& s : samples[k]) {
      w.push_back(s.windowMs);
      f.push_back(s.fullMs);
      r.push_back(s.rssMb);
      c.push_back(s.idleCpu);
    }
    medians[k] = {Median(w), Median(f), Median(r), Median(c)};
  }
  auto median = [&](const std::string& name) -> const Sample* {
    for (size_t k = 0; k < active.size(); ++k) {
      if (active[k]->name == name) return &medians[k];
    }
    return nullptr;
  };

  // One row a figure, one column an app, then ours (home) against the limit.
  const char* columns[] = {"ours-home", "ours-playtime", "tuxpaint", "gcompris-qt", "limit"};
  struct Row {
    const char* what;
    double Sample::*field;
    int decimals;
  } rows[] = {{"window mapped, ms", &Sample::windowMs, 0},
              {"full frame, ms", &Sample::fullMs, 0},
              {"resident, MB", &Sample::rssMb, 1},
              {"cpu untouched, s", &Sample::idleCpu, 2}};
  std::printf(
      "\nmedians of %d interleaved runs on %s; full frame: the working screen's first frame; resident "
      "and cpu: %.0f s after it, cpu over %.0f s\n",
      opt.runs, opt.cores.empty() ? "all processors" : ("processors " + opt.cores).c_str(), opt.settle, opt.idle);
  std::printf("%-18s", "");
  for (const char* c : columns) std::printf(" %13s", c);
  std::printf(" %11s\n", "home/limit");
  const Sample* home = median("ours-home");
  const Sample* limit = median("limit");
  for (const Row& r : rows) {
    std::printf("%-18s", r.what);
    for (const char* c : columns) {
      const Sample* m = median(c);
      std::printf(" %13s", Fmt(m ? m->*r.field : NAN, r.decimals).c_str());
    }
    const double ratio = home && limit && limit->*r.field > 0.0 ? home->*r.field / limit->*r.field : NAN;
    std::printf(" %11s\n", std::isnan(ratio) ? "-" : (Fmt(ratio, 2) + "x").c_str());
  }

  const bool ourPlay = access(opt.ours.c_str(), X_OK) == 0 &&
                       (opt.only.empty() || ("," + opt.only + ",").find(",ours-home,") != std::string::npos);
  double playRss = NAN, p99 = NAN;
  if ((opt.puzzles > 0 || opt.theme > 0) && ourPlay) std::printf("\nours while playing in a window (one run each)\n");
  if (opt.puzzles > 0 && ourPlay) {
    Peer p = ours("ours-autoplay", {"--autoplay", std::to_string(opt.puzzles)});
    if (!Reset(p.home)) return 1;
    const auto t0 = SteadyClock::now();
    if (auto rss = RssAfterPuzzles(opt, p)) playRss = *rss;
    std::printf("  rss after %d autoplayed puzzles: %s MB (%.0f s)\n", opt.puzzles, Fmt(playRss, 1).c_str(),
                Ms(t0, SteadyClock::now()) / 1000.0);
  }
  if (opt.theme > 0 && ourPlay) {
    // The app logs its frame intervals at exit ("loop: ...").
    Peer p = ours("ours-theme", {"--theme", "1", "--autoplay", std::to_string(opt.theme)});
    if (!Reset(p.home)) return 1;
    const auto t0 = SteadyClock::now();
    RssAfterPuzzles(opt, p);
    std::ifstream log(p.home + "/data/bimsy-toddlers.log");
    std::string line, found;
    while (std::getline(log, line)) {
      if (line.find("loop: ") != std::string::npos) found = line.substr(line.find("loop: "));
    }
    if (const auto at = found.find(" p99 "); at != std::string::npos) p99 = std::atof(found.c_str() + at + 5);
    std::printf("  theme 1 autoplayed (%d puzzles, %.0f s): %s\n", opt.theme, Ms(t0, SteadyClock::now()) / 1000.0,
                found.empty() ? "no loop figures logged" : found.c_str());
  }

  std::printf("\ngoals (this run)\n");
  std::printf("%-42s %10s %10s  %s\n", "goal", "ours", "bound", "");
  auto goal = [](const char* what, double value, double bound, int decimals) {
    const char* verdict = std::isnan(value) || std::isnan(bound) ? "not measured" : value <= bound ? "met" : "NOT met";
    std::printf("%-42s %10s %10s  %s\n", what, Fmt(value, decimals).c_str(), Fmt(bound, decimals).c_str(), verdict);
  };
  const Sample* playtime = median("ours-playtime");
  goal("window mapped ms, home <= 1.2 x the limit", home ? home->windowMs : NAN, limit ? 1.2 * limit->windowMs : NAN,
       0);
  goal("full frame ms, home <= 1.5 x the limit", home ? home->fullMs : NAN, limit ? 1.5 * limit->fullMs : NAN, 0);
  goal("resident MB, home <= 2 x the limit", home ? home->rssMb : NAN, limit ? 2.0 * limit->rssMb : NAN, 1);
  goal("cpu s untouched, Playtime <= 3", playtime ? playtime->idleCpu : NAN, 3.0, 2);
  goal("window frame interval p99 ms <= 16.7", p99, 16.7, 2);
  return 0;
}
