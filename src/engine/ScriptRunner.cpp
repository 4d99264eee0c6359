// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ScriptRunner.h"

#include <charconv>
#include <cmath>
#include <sstream>

#include "engine/App.h"
#include "engine/Clock.h"
#include "engine/DesignSpace.h"
#include "engine/Engine.h"
#include "engine/FileUtil.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/Renderer.h"
#include "engine/World.h"

namespace engine {

namespace {
// Length of a drag whose line gives only the four coordinates.
constexpr float kDefaultDragSeconds = 0.5f;

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

// Takes the word only if all of it is a number: "12px" stops before the end and fails. from_chars
// also accepts "inf" and "nan", which the finite test turns away.
bool Number(const std::string& s, float& out) {
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, out);
  return ec == std::errc() && p == end && std::isfinite(out);
}

// The rest of the line after the first word, trimmed.
std::string Rest(const std::string& line) {
  // Skips the indent, then the first word, then the blanks after it. The final cut leaves out the
  // carriage return of a CRLF file, so "load Menu\r" gives "Menu".
  size_t i = line.find_first_not_of(" \t");
  i = line.find_first_of(" \t", i);
  if (i == std::string::npos) return "";
  i = line.find_first_not_of(" \t", i);
  if (i == std::string::npos) return "";
  size_t e = line.find_last_not_of(" \t\r");
  return line.substr(i, e - i + 1);
}
}  // namespace

// All or nothing: the first bad line ends the parse and no commands are returned. `error` may be
// null.
std::optional<std::vector<ScriptCommand>> ParseScript(const std::string& text, std::string* error) {
  using K = ScriptCommand::Kind;
  struct Form {
    const char* word;
    K kind;
    size_t minNumbers, maxNumbers;
    bool needsText;
  };
  // The number limits apply only to forms without text. A larger maximum than minimum means that
  // an optional duration may follow the coordinates.
  static const Form kForms[] = {
      {"wait", K::Wait, 1, 1, false},       {"press", K::Press, 2, 2, false}, {"move", K::Move, 2, 3, false},
      {"release", K::Release, 0, 0, false}, {"tap", K::Tap, 2, 2, false},     {"drag", K::Drag, 4, 5, false},
      {"click", K::Click, 0, 0, true},      {"type", K::Type, 0, 0, true},    {"screenshot", K::Screenshot, 0, 0, true},
      {"load", K::Load, 0, 0, true},        {"quit", K::Quit, 0, 0, false},
  };
  std::vector<ScriptCommand> out;
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  // Stores "LINE: message". LoadText puts the script's name and a colon in front, which gives
  // "script NAME:3: message".
  auto fail = [&](const std::string& m) {
    if (error) *error = std::to_string(lineNo) + ": " + m;
    return std::nullopt;
  };
  while (std::getline(in, raw)) {
    ++lineNo;
    if (raw.size() > kMaxScriptLineChars) {
      return fail("a line of " + std::to_string(raw.size()) + " characters, more than " +
                  std::to_string(kMaxScriptLineChars));
    }
    std::string line = raw;
    auto words = Words(line);
    // "type" keeps its text as written, "#" included.
    if (!words.empty() && words[0] != "type") {
      // The cut falls at the first "#", even inside a word, so the names given to click, load and
      // screenshot cannot contain one.
      if (auto hash = line.find('#'); hash != std::string::npos) line = line.substr(0, hash);
      words = Words(line);
    }
    if (words.empty()) continue;
    const Form* form = nullptr;
    for (const Form& f : kForms) {
      if (words[0] == f.word) form = &f;
    }
    if (!form) return fail("unknown command \"" + words[0] + "\"");
    ScriptCommand c{form->kind, lineNo, {}, {}};
    if (form->needsText) {
      c.text = Rest(line);
      if (c.text.empty()) return fail(std::string(form->word) + " needs an argument");
      // Names are single words: "load Main Menu" has three words and is refused, while type may
      // have as many as it likes.
      if (form->kind != K::Type && words.size() != 2) return fail(std::string(form->word) + " takes one name");
    } else {
      const size_t n = words.size() - 1;
      if (n < form->minNumbers || n > form->maxNumbers) {
        return fail(std::string(form->word) + " takes " + std::to_string(form->minNumbers) +
                    (form->maxNumbers != form->minNumbers ? " to " + std::to_string(form->maxNumbers) : "") +
                    " numbers");
      }
      for (size_t i = 1; i < words.size(); ++i) {
        float v = 0;
        if (!Number(words[i], v)) return fail("\"" + words[i] + "\" is not a number");
        c.numbers.push_back(v);
      }
      // Only a duration is checked for its sign, and it is the last number: the third of a move,
      // the fifth of a drag. Coordinates may be negative.
      const bool hasSeconds =
          (form->kind == K::Wait) || (form->kind == K::Move && n == 3) || (form->kind == K::Drag && n == 5);
      if (hasSeconds && c.numbers.back() < 0.0f) return fail("a time cannot be negative");
    }
    out.push_back(std::move(c));
  }
  return out;
}

glm::vec2 ScriptRunner::ToScreen(glm::vec2 d, glm::vec2 output) { return DesignSpace::ToScreen(d, output); }

bool ScriptRunner::LoadFile(const std::filesystem::path& file) {
  std::error_code ec;
  // A failed size query is not an error here; the read below then decides and reports.
  if (const auto size = std::filesystem::file_size(file, ec); !ec && size > kMaxScriptFileBytes) {
    error_ = "script " + file.string() + ": " + std::to_string(size) + " bytes, more than " +
             std::to_string(kMaxScriptFileBytes);
    return false;
  }
  auto text = ReadWholeFile(file);
  if (!text) {
    error_ = "script " + file.string() + ": cannot read it";
    return false;
  }
  return LoadText(*text, file.string());
}

// On a parse error the commands loaded before and the position in them stay as they are.
bool ScriptRunner::LoadText(const std::string& text, const std::string& name) {
  name_ = name;
  std::string err;
  auto cmds = ParseScript(text, &err);
  if (!cmds) {
    error_ = "script " + name_ + ":" + err;
    return false;
  }
  commands_ = std::move(*cmds);
  next_ = 0;
  return true;
}

// Records and logs the error, and returns false so that Run can return its result directly.
bool ScriptRunner::Fail(const ScriptCommand& c, const std::string& message) {
  error_ = "script " + name_ + ":" + std::to_string(c.line) + ": " + message;
  app_.engine().log().Error(error_);
  return false;
}

// Each open step takes its own frame, in this order. A tap presses in frame 1 and releases in
// frame 2, and the next command runs in frame 3 at the earliest.
bool ScriptRunner::BeforeFrame() {
  Input& input = app_.input();
  const double now = app_.engine().clock().TimeExact();
  if (pendingRelease_) {
    input.InjectMouseButton(false, ToScreen(pointer_, input.OutputSize()));
    pendingRelease_ = false;
    return true;
  }
  if (moving_) {
    // Progress follows the clock, not the number of frames: a move of 0.5 s begun at 10.0 has t =
    // 0.4 at 10.2, so x going from 100 to 300 is at 180. The clamp to 1 keeps a late frame from
    // overshooting the target.
    const double t = moveSeconds_ > 0.0 ? std::min(1.0, (now - moveStart_) / moveSeconds_) : 1.0;
    pointer_ = moveFrom_ + (moveTo_ - moveFrom_) * static_cast<float>(t);
    input.InjectMouseMove(ToScreen(pointer_, input.OutputSize()));
    if (t >= 1.0) {
      moving_ = false;
      // The release waits for the next call, so the app sees the pointer arrive before the button
      // goes up.
      pendingRelease_ = releaseAfterMove_;
      releaseAfterMove_ = false;
    }
    return true;
  }
  if (waitUntil_ >= 0.0) {
    // The small tolerance keeps a rounding error in the time from costing one more frame. Once the
    // wait is over, the next command runs in this same call.
    if (now + 1e-9 < waitUntil_) return true;
    waitUntil_ = -1.0;
  }
  // Run sets yield_ for each command, so the loop ends after one. next_ moves on before the
  // command runs, so a failed command is not tried again.
  while (next_ < commands_.size()) {
    if (!Run(commands_[next_++])) return false;
    if (yield_ || app_.engine().platform().QuitRequested()) break;
  }
  yield_ = false;
  return true;
}

bool ScriptRunner::Run(const ScriptCommand& c) {
  using K = ScriptCommand::Kind;
  Input& input = app_.input();
  const glm::vec2 out = input.OutputSize();
  const double now = app_.engine().clock().TimeExact();
  // Each event gets a frame of its own.
  yield_ = true;
  // The move goes first, so the pointer is already at the spot when the button goes down.
  auto pressAt = [&](glm::vec2 design) {
    pointer_ = design;
    input.InjectMouseMove(ToScreen(pointer_, out));
    input.InjectMouseButton(true, ToScreen(pointer_, out));
  };
  // Only records the move; BeforeFrame makes the first step on its next call.
  auto moveOver = [&](glm::vec2 to, float seconds) {
    moveFrom_ = pointer_;
    moveTo_ = to;
    moveStart_ = now;
    moveSeconds_ = seconds;
    moving_ = true;
  };
  switch (c.kind) {
    case K::Wait:
      // Even "wait 0" uses up this frame, because the end time is first tested on the next call.
      waitUntil_ = now + c.numbers[0];
      return true;
    case K::Press:
      pressAt({c.numbers[0], c.numbers[1]});
      return true;
    case K::Move:
      // Without a duration, or with one of zero, the pointer jumps there at once.
      if (c.numbers.size() == 3 && c.numbers[2] > 0.0f) {
        moveOver({c.numbers[0], c.numbers[1]}, c.numbers[2]);
      } else {
        pointer_ = {c.numbers[0], c.numbers[1]};
        input.InjectMouseMove(ToScreen(pointer_, out));
      }
      return true;
    case K::Release:
      input.InjectMouseButton(false, ToScreen(pointer_, out));
      return true;
    case K::Tap:
      pressAt({c.numbers[0], c.numbers[1]});
      pendingRelease_ = true;
      return true;
    case K::Drag:
      pressAt({c.numbers[0], c.numbers[1]});
      moveOver({c.numbers[2], c.numbers[3]}, c.numbers.size() == 5 ? c.numbers[4] : kDefaultDragSeconds);
      // The button stays down through the whole move; BeforeFrame turns this mark into a pending
      // release on arrival.
      releaseAfterMove_ = true;
      return true;
    case K::Click: {
      auto at = input.LocateOnScreen(c.text);
      if (!at) return Fail(c, "no object or control \"" + c.text + "\" to click");
      // The position found is in output pixels but pointer_ holds design pixels, so it is
      // converted back before pressAt converts it again.
      pressAt(DesignSpace::FromScreen(*at, out));
      pendingRelease_ = true;
      return true;
    }
    case K::Type:
      input.InjectText(c.text);
      return true;
    case K::Screenshot:
      // The frame is not drawn yet, so the name waits for AfterDraw.
      shots_.push_back(c.text);
      return true;
    case K::Load:
      if (!app_.engine().world().HasScreen(c.text)) return Fail(c, "no screen \"" + c.text + "\"");
      app_.engine().world().LoadScreen(c.text);
      return true;
    case K::Quit:
      app_.engine().platform().Quit();
      return true;
  }
  return true;
}

void ScriptRunner::AfterDraw() {
  for (const auto& shot : shots_) app_.renderer().SaveScreenshot(shot);
  shots_.clear();
}

}  // namespace engine
