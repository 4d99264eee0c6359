// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <filesystem>
#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class App;

// One command of a script file.
struct ScriptCommand {
  enum class Kind { Wait, Press, Move, Release, Tap, Drag, Click, Type, Screenshot, Load, Quit };
  Kind kind;
  int line = 0;
  std::vector<float> numbers;  // coordinates (design pixels) and durations
  std::string text;            // name, text, path or screen
};

// Parses a script: one command a line, "#" starts a comment. Returns the
// commands, or nullopt with "LINE: message" in `error`.
std::optional<std::vector<ScriptCommand>> ParseScript(const std::string& text, std::string* error);
// Scripts are short hand-written files; anything longer is refused unread.
constexpr size_t kMaxScriptLineChars = 4096;
constexpr uintmax_t kMaxScriptFileBytes = 1u << 20;

// Plays a script into a running app, a little before every frame.
// Coordinates are virtual-screen design pixels (2048 × 1536, origin top-left).
class ScriptRunner {
 public:
  explicit ScriptRunner(App& app) : app_(app) {}

  bool LoadFile(const std::filesystem::path& file);
  bool LoadText(const std::string& text, const std::string& name = "script");
  // Feeds the commands due before the next frame; false when a command failed
  // (Error() names the line).
  bool BeforeFrame();
  // Saves a screenshot a command asked for, once the frame is drawn.
  void AfterDraw();
  bool Finished() const { return next_ >= commands_.size() && !moving_ && !pendingRelease_ && waitUntil_ < 0.0; }
  const std::string& Error() const { return error_; }

  // Design pixels to output pixels (origin bottom-left).
  static glm::vec2 ToScreen(glm::vec2 design, glm::vec2 output);

 private:
  bool Run(const ScriptCommand& c);
  bool Fail(const ScriptCommand& c, const std::string& message);

  App& app_;
  std::string name_;
  std::vector<ScriptCommand> commands_;
  size_t next_ = 0;
  std::string error_;
  // Commands that span frames.
  bool yield_ = false;
  double waitUntil_ = -1.0;
  bool moving_ = false;
  glm::vec2 moveFrom_{0.0f}, moveTo_{0.0f};
  double moveStart_ = 0.0, moveSeconds_ = 0.0;
  bool releaseAfterMove_ = false;
  bool pendingRelease_ = false;  // tap, click and drag let go on the next frame
  glm::vec2 pointer_{0.0f};      // design pixels
  std::vector<std::filesystem::path> shots_;
};

}  // namespace engine
