// SPDX-License-Identifier: GPL-3.0-or-later
// Side by side with other toddler apps on one X display (bench/vs-peers.sh
// starts Xvfb): launch to window, launch to the first fully drawn frame,
// resident memory 5 s after the window shows, CPU seconds over an idle spell,
// as medians of interleaved runs; and resident memory after a number of
// autoplayed puzzles in a window.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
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
  std::string workDir = "/tmp/bimsy-vs-peers";
  int runs = 5;
  double settle = 5.0;  // seconds after the window shows: memory read, idle spell starts
  double idle = 20.0;   // seconds of the idle spell
  int puzzles = 20;     // autoplayed puzzles for the memory-after-play figure (0: skip)
  int theme = 24;       // puzzles of a theme, autoplayed for the frame intervals (0: skip)
  std::string only;     // run just this peer
};

struct Peer {
  std::string name;
  std::vector<std::string> argv;
  std::string home;  // HOME for the run (fresh settings)
  bool installed = true;
  std::string missing;
};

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
  const auto close = text.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream rest(text.substr(close + 2));
  std::vector<std::string> fields;
  for (std::string s; rest >> s;) fields.push_back(s);
  // After the name: state is field 3, utime 14 and stime 15 (1-based).
  if (fields.size() < 13) return std::nullopt;
  const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
  return (std::stod(fields[11]) + std::stod(fields[12])) / ticks;
}

std::optional<double> RssMb(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(f, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return std::nullopt;
}

// The program's full path: on PATH, or in /usr/games (where Debian puts games).
std::string FindProgram(const std::string& exe) {
  if (exe.find('/') != std::string::npos) return access(exe.c_str(), X_OK) == 0 ? exe : "";
  const char* path = std::getenv("PATH");
  std::istringstream dirs(std::string(path ? path : "") + ":/usr/games");
  for (std::string d; std::getline(dirs, d, ':');) {
    if (!d.empty() && access((d + "/" + exe).c_str(), X_OK) == 0) return d + "/" + exe;
  }
  return "";
}

std::string DebianVersion(const std::string& package) {
  std::string version;
  if (FILE* p = popen(("dpkg-query -W -f='${Version}' " + package + " 2>/dev/null").c_str(), "r")) {
    char buf[128];
    while (std::fgets(buf, sizeof buf, p)) version += buf;
    pclose(p);
  }
  return version.empty() ? "?" : version;
}

pid_t Launch(const Peer& peer, const std::string& logFile) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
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
  if (!XTranslateCoordinates(dpy, w, root, 0, 0, &x, &y, &child)) return out;
  const int sw = DisplayWidth(dpy, DefaultScreen(dpy)), sh = DisplayHeight(dpy, DefaultScreen(dpy));
  x = std::clamp(x, 0, sw - 1);
  y = std::clamp(y, 0, sh - 1);
  width = std::min(width, sw - x);
  height = std::min(height, sh - y);
  XImage* img =
      XGetImage(dpy, root, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!img) return out;
  out.reserve(static_cast<size_t>(width / 4) * static_cast<size_t>(height / 4));
  for (int py = 0; py < height; py += 4) {
    for (int px = 0; px < width; px += 4) out.push_back(static_cast<uint32_t>(XGetPixel(img, px, py)) & 0xFFFFFFu);
  }
  XDestroyImage(img);
  return out;
}

// Share of samples whose colour differs noticeably.
double Difference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.size() != b.size() || a.empty()) return 1.0;
  size_t differ = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    int worst = 0;
    for (int shift = 0; shift < 24; shift += 8) {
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

int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// One run: launch, watch for the window, sample its picture until the
// settle time, then read memory and the CPU over the idle spell.
std::optional<Sample> MeasureOnce(const Options& opt, const Peer& peer, bool idleSpell, int run) {
  Display* dpy = XOpenDisplay(nullptr);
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
  const pid_t pid = Launch(peer, log);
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
  const auto settleAt = mapped + std::chrono::duration<double>(opt.settle);
  const auto sampleUntil = mapped + std::chrono::duration<double>(std::min(opt.settle, 4.0));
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
  // The settled picture is the last one seen; the first fully drawn frame is
  // the first within 1% of it (small idle animations stay below that).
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
  if (!seen.empty()) {
    const auto& settled = seen.back().second;
    for (const auto& [at, pic] : seen) {
      if (Difference(pic, settled) < 0.01) {
        s.fullMs = at;
        break;
      }
    }
  }
  std::this_thread::sleep_until(settleAt);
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
  const pid_t pid = Launch(peer, opt.workDir + "/" + peer.name + "-puzzles.log");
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
  v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return std::isnan(x); }), v.end());
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

int Usage() {
  std::fputs(
      "usage: bimsy_vs_peers --ours PATH --content-dir DIR [--runs N] [--settle S] [--idle S]\n"
      "                      [--puzzles N] [--theme N] [--work-dir DIR] [--only NAME]\n"
      "Needs an X display (bench/vs-peers.sh starts Xvfb).\n",
      stderr);
  return 2;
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
  if (opt.ours.empty() || opt.contentDir.empty() || opt.runs < 1 || opt.settle <= 0.0 || opt.idle <= 0.0) {
    return Usage();
  }
  std::string mk = "mkdir -p '" + opt.workDir + "'";
  if (std::system(mk.c_str()) != 0) return 1;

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
  peers.push_back(ours("ours-puzzle", {"--theme", "1"}));
  // Other toddler apps from Debian, windowed and silent.
  const struct {
    const char* name;
    std::vector<std::string> args;
  } others[] = {{"tuxpaint", {"--windowed", "--nosound"}}, {"gcompris-qt", {"--window", "--mute"}}};
  for (const auto& o : others) {
    Peer p;
    p.name = o.name;
    p.home = opt.workDir + "/home-" + p.name;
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
  if (!opt.only.empty()) {
    std::erase_if(peers, [&](const Peer& p) { return p.name != opt.only; });
  }
  std::vector<Peer*> active;
  for (auto& p : peers) {
    if (p.installed) {
      active.push_back(&p);
    } else {
      std::printf("skipped %s: %s\n", p.name.c_str(), p.missing.c_str());
    }
  }
  std::vector<std::vector<Sample>> samples(active.size());
  for (int run = 0; run < opt.runs; ++run) {
    for (size_t k = 0; k < active.size(); ++k) {
      Peer& p = *active[k];
      // A fresh home each run: no settings or progress carried over.
      const std::string reset = "rm -rf '" + p.home + "' && mkdir -p '" + p.home + "'";
      if (std::system(reset.c_str()) != 0) return 1;
      if (auto s = MeasureOnce(opt, p, true, run)) {
        samples[k].push_back(*s);
        std::fprintf(stderr, "  run %d %-12s window %s ms, full frame %s ms, rss %s MB, idle cpu %s s\n", run + 1,
                     p.name.c_str(), Fmt(s->windowMs, 0).c_str(), Fmt(s->fullMs, 0).c_str(), Fmt(s->rssMb, 1).c_str(),
                     Fmt(s->idleCpu, 2).c_str());
      }
    }
  }
  std::vector<Sample> medians(active.size());
  std::printf("\nmedians of %d interleaved runs (idle spell %.0f s from %.0f s after the window shows)\n", opt.runs,
              opt.idle, opt.settle);
  std::printf("%-14s %12s %15s %12s %13s\n", "app", "window ms", "full frame ms", "rss@5s MB", "idle cpu s");
  for (size_t k = 0; k < active.size(); ++k) {
    std::vector<double> w, f, r, c;
    for (const auto& s : samples[k]) {
      w.push_back(s.windowMs);
      f.push_back(s.fullMs);
      r.push_back(s.rssMb);
      c.push_back(s.idleCpu);
    }
    medians[k] = {Median(w), Median(f), Median(r), Median(c)};
    std::printf("%-14s %12s %15s %12s %13s\n", active[k]->name.c_str(), Fmt(medians[k].windowMs, 0).c_str(),
                Fmt(medians[k].fullMs, 0).c_str(), Fmt(medians[k].rssMb, 1).c_str(),
                Fmt(medians[k].idleCpu, 2).c_str());
  }
  auto median = [&](const std::string& name) -> const Sample* {
    for (size_t k = 0; k < active.size(); ++k) {
      if (active[k]->name == name) return &medians[k];
    }
    return nullptr;
  };

  const bool ourPlay = access(opt.ours.c_str(), X_OK) == 0 && (opt.only.empty() || opt.only == "ours-home");
  double playRss = NAN, p99 = NAN;
  if ((opt.puzzles > 0 || opt.theme > 0) && ourPlay) std::printf("\nours while playing in a window (one run each)\n");
  if (opt.puzzles > 0 && ourPlay) {
    Peer p = ours("ours-autoplay", {"--autoplay", std::to_string(opt.puzzles)});
    const std::string reset = "rm -rf '" + p.home + "' && mkdir -p '" + p.home + "'";
    if (std::system(reset.c_str()) != 0) return 1;
    const auto t0 = SteadyClock::now();
    if (auto rss = RssAfterPuzzles(opt, p)) playRss = *rss;
    std::printf("  rss after %d autoplayed puzzles: %s MB (%.0f s)\n", opt.puzzles, Fmt(playRss, 1).c_str(),
                Ms(t0, SteadyClock::now()) / 1000.0);
  }
  if (opt.theme > 0 && ourPlay) {
    // The app logs its frame intervals at exit ("loop: ..."); older builds do not.
    Peer p = ours("ours-theme", {"--theme", "1", "--autoplay", std::to_string(opt.theme)});
    const std::string reset = "rm -rf '" + p.home + "' && mkdir -p '" + p.home + "'";
    if (std::system(reset.c_str()) != 0) return 1;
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

  // The goals, against Tux Paint's medians of this same run.
  const Sample* tux = median("tuxpaint");
  const Sample* home = median("ours-home");
  const Sample* puzzle = median("ours-puzzle");
  std::printf("\ngoals (ours against tuxpaint, this run)\n");
  std::printf("%-46s %10s %10s  %s\n", "goal", "ours", "limit", "");
  auto goal = [](const char* what, double value, double limit, int decimals) {
    const char* verdict = std::isnan(value) || std::isnan(limit) ? "not measured" : value <= limit ? "met" : "NOT met";
    std::printf("%-46s %10s %10s  %s\n", what, Fmt(value, decimals).c_str(), Fmt(limit, decimals).c_str(), verdict);
  };
  const double tIdle = tux ? tux->idleCpu : NAN, tRss = tux ? tux->rssMb : NAN, tFull = tux ? tux->fullMs : NAN;
  goal("idle cpu s, home <= tuxpaint", home ? home->idleCpu : NAN, tIdle, 2);
  goal("idle cpu s, untouched puzzle <= tuxpaint", puzzle ? puzzle->idleCpu : NAN, tIdle, 2);
  goal("rss@5s MB, home <= 0.6 x tuxpaint", home ? home->rssMb : NAN, 0.6 * tRss, 1);
  goal("rss@5s MB, untouched puzzle <= 0.6 x tuxpaint", puzzle ? puzzle->rssMb : NAN, 0.6 * tRss, 1);
  goal("rss MB after the puzzles <= 0.6 x tuxpaint", playRss, 0.6 * tRss, 1);
  goal("full frame ms, home <= 0.6 x tuxpaint", home ? home->fullMs : NAN, 0.6 * tFull, 0);
  goal("window frame interval p99 ms <= 16.7", p99, 16.7, 2);
  return 0;
}
