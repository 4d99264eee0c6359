// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Options.h"

#include <charconv>
#include <cmath>

#include "content/ScreenNames.h"

namespace app {

namespace {
// Turns the command line into a ParsedOptions and holds the usage and version texts. ParseOptions
// walks the arguments once from left to right; an option with a value takes the next argument and
// checks it, numbers through ParseNumber. The first bad argument ends the walk with a message, so
// the caller gets a full result or none. When an option is repeated, the last one counts.
template <class T>
bool ParseNumber(const std::string& s, T& out) {
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, out);
  // from_chars stops at the first character it cannot use, so the whole string must be consumed:
  // "12" passes, while "12px" stops at the p and is refused. An empty string, a leading space or
  // plus sign, and a number too large for T are refused as well.
  return ec == std::errc() && p == end;
}
}  // namespace

// Kept by hand beside the chain of comparisons in ParseOptions: a new option has to be added in
// both places.
const char* UsageText() {
  return "Usage: bimsy-toddlers [options]\n"
         "  --headless            draw offscreen (dummy video and audio, software renderer)\n"
         "  --size WxH            output size (default 1024x768)\n"
         "  --fullscreen          fill the screen, and keep doing so at later starts\n"
         "  --windowed            run in a window, and keep doing so at later starts\n"
         "  --mute                start with the sound off\n"
         "  --hide-cursor         hide the mouse pointer (touch screens)\n"
         "  --renderer gl|software  draw a window with GL or in software (default: GL only on a\n"
         "                        real graphics device; also the \"renderer\" setting)\n"
         "  --data-dir DIR        the user's data folder\n"
         "  --content-dir DIR     the generated content (also BIMSY_CONTENT_DIR)\n"
         "  --assets-dir DIR      the layouts, templates and texts (also BIMSY_ASSETS_DIR)\n"
         "  --screen NAME         start on this screen\n"
         "  --seconds S           quit after S seconds of game time\n"
         "  --frames N            quit after N frames\n"
         "  --fixed-dt SECONDS    step every frame by exactly this much\n"
         "  --simulated-clock     with --headless: never sleep, the loop's clock moves on by\n"
         "                        what it would have slept (tests of the frame loop)\n"
         "  --screenshot PATH     save a PNG of the last frame at exit\n"
         "  --script FILE         play a script of pointer commands\n"
         "  --seed N              seed the random numbers\n"
         "  --theme N             start on the home screen and press theme button N (1 to the number of themes)\n"
         "  --autoplay N          solve N puzzles as a child would, then quit\n"
         "  --screenshot-dir DIR  with --autoplay: save a picture at each completion\n"
         "  --lang CODE           show and speak this language (de, pt_BR, ar, ...; default:\n"
         "                        the parents' choice, else the system's languages)\n"
         "  --sound-log FILE      write the sounds played, one a line, at exit\n"
         "  --version             print the version\n"
         "  --kiosk               quit only from the parents' corner (close, Alt+F4 and Escape are refused)\n"
         "  --dump-data           print each file of the data folder, then exit\n"
         "  --help                show this text\n";
}

// BIMSY_VERSION has to be a quoted string literal, since the three pieces are joined at compile
// time.
const char* VersionText() { return "bimsy-toddlers " BIMSY_VERSION "\n"; }

// Help and version only set flags here, so a bad argument after --help still makes the whole parse
// fail.
std::optional<ParsedOptions> ParseOptions(const std::vector<std::string>& args, std::string* error) {
  ParsedOptions out;
  engine::AppOptions& o = out.options;
  auto fail = [&](const std::string& m) -> std::optional<ParsedOptions> {
    // A caller that does not want the message may pass null.
    if (error) *error = "bimsy-toddlers: " + m + " (see --help)";
    return std::nullopt;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument whatever it looks like: "--screen --mute" gives a screen named
    // "--mute". Moving i on keeps the loop from reading the value as an option; at the end of the
    // list v stays empty and the result is false.
    auto value = [&](std::string& v) {
      if (i + 1 >= args.size()) return false;
      v = args[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      out.help = true;
    } else if (a == "--kiosk") {
      out.kiosk = true;
    } else if (a == "--dump-data") {
      out.dumpData = true;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--fullscreen" || a == "--windowed") {
      // Both options write the same field, so the later of the two wins.
      o.windowMode = a == "--fullscreen" ? engine::WindowMode::Fullscreen : engine::WindowMode::Windowed;
    } else if (a == "--mute") {
      out.mute = true;
    } else if (a == "--hide-cursor") {
      o.hideCursor = true;
    } else if (a == "--version") {
      out.version = true;
    } else if (a == "--size") {
      if (!value(v)) return fail("--size needs WxH");
      const auto x = v.find('x');
      int w = 0, h = 0;
      // Split at the first x: "1024x768" gives 1024 and 768, while "800x600x2" leaves "600x2",
      // which ParseNumber refuses. Each side may be 1 to 16384.
      if (x == std::string::npos || !ParseNumber(v.substr(0, x), w) || !ParseNumber(v.substr(x + 1), h) || w <= 0 ||
          h <= 0 || w > 16384 || h > 16384) {
        return fail("--size needs WxH, such as 1024x768, not \"" + v + "\"");
      }
      o.width = w;
      o.height = h;
    } else if (a == "--data-dir") {
      // An empty argument is refused too, as with the other folders, files and names below, so an
      // empty value cannot pass for a given one.
      if (!value(v) || v.empty()) return fail("--data-dir needs a folder");
      o.dataDir = v;
    } else if (a == "--content-dir") {
      if (!value(v) || v.empty()) return fail("--content-dir needs a folder");
      o.contentDir = v;
    } else if (a == "--assets-dir") {
      if (!value(v) || v.empty()) return fail("--assets-dir needs a folder");
      o.assetDir = v;
    } else if (a == "--screen") {
      if (!value(v) || v.empty()) return fail("--screen needs a name");
      o.screen = v;
    } else if (a == "--seconds") {
      double s = 0;
      // from_chars also reads "inf" and "nan", and a nan would slip past s < 0, hence the isfinite
      // test. Zero is accepted.
      if (!value(v) || !ParseNumber(v, s) || !std::isfinite(s) || s < 0) return fail("--seconds needs a time");
      o.seconds = s;
    } else if (a == "--frames") {
      long long n = 0;
      // Read as a signed number, so "-1" parses and is then refused by the range test.
      if (!value(v) || !ParseNumber(v, n) || n < 0) return fail("--frames needs a count");
      o.frames = n;
    } else if (a == "--fixed-dt") {
      float dt = 0;
      if (!value(v) || !ParseNumber(v, dt) || !std::isfinite(dt) || dt <= 0.0f || dt > 1.0f)
        return fail("--fixed-dt needs a step in seconds, above 0 and at most 1");
      o.fixedDt = dt;
    } else if (a == "--simulated-clock") {
      o.simulatedClock = true;
    } else if (a == "--screenshot") {
      if (!value(v) || v.empty()) return fail("--screenshot needs a file");
      o.screenshot = v;
    } else if (a == "--script") {
      if (!value(v) || v.empty()) return fail("--script needs a file");
      o.script = v;
    } else if (a == "--seed") {
      unsigned long long s = 0;
      // For an unsigned type from_chars accepts no minus sign, so "-1" fails here instead of
      // wrapping to a huge seed.
      if (!value(v) || !ParseNumber(v, s)) return fail("--seed needs a whole number");
      o.seed = s;
    } else if (a == "--theme") {
      int n = 0;
      // The upper end is the theme table's, checked once the data is found.
      if (!value(v) || !ParseNumber(v, n) || n < 1) return fail("--theme needs a theme number from 1");
      out.theme = n;
      // Shares the field with --screen, so order matters: "--screen X --theme 2" starts on the
      // home screen, while "--theme 2 --screen X" starts on X with theme still 2.
      o.screen = screen_names::kHome;
    } else if (a == "--autoplay") {
      int n = 0;
      if (!value(v) || !ParseNumber(v, n) || n < 1) return fail("--autoplay needs a number of puzzles (1 or more)");
      out.autoplay = n;
    } else if (a == "--renderer") {
      // Compared exactly, so "GL" is refused.
      if (!value(v) || (v != "gl" && v != "software")) return fail("--renderer needs gl or software");
      o.renderer = v;
    } else if (a == "--lang") {
      if (!value(v) || v.empty()) return fail("--lang needs a language code");
      o.language = v;
    } else if (a == "--sound-log") {
      if (!value(v) || v.empty()) return fail("--sound-log needs a file");
      o.soundLog = v;
    } else if (a == "--screenshot-dir") {
      if (!value(v) || v.empty()) return fail("--screenshot-dir needs a folder");
      out.screenshotDir = v;
    } else {
      // Names are matched whole, so "--size=800x600" and stray words without dashes end up here.
      return fail("unknown option \"" + a + "\"");
    }
  }
  // Checked after the loop, so the two options may come in either order.
  if (o.simulatedClock && !o.headless) return fail("--simulated-clock needs --headless");
  return out;
}

}  // namespace app
