// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <glm/glm.hpp>
#include <string>

namespace engine {
class Object;
class Animator;
}  // namespace engine

class SmilikEvents;

// The mascot beside the puzzle: picks which animation state the character
// plays, where it stands, and when the idle animation comes. Owned by the
// puzzle screen controller; the character object belongs to the screen.
class Smilik {
 public:
  // Animation state names of the "SmileyPrefab" character.
  static const std::string PUZZLE_CORRECT_ANSWER;
  static const std::string PUZZLE_WRONG_ANSWER;
  static const std::string PUZZLE_FINISHED1;
  static const std::string PUZZLE_FINISHED2;
  static const std::string PUZZLE_FINISHED3;
  static const std::string PUZZLE_FINISHED4;
  static const std::string PUZZLE_IDLE;
  static const std::string SMILIK_TAPPED;
  static const std::string PUZZLE_THINKING;

  // Sets the start values; makes no scene object.
  Smilik();
  ~Smilik();
  Smilik(const Smilik&) = delete;
  Smilik& operator=(const Smilik&) = delete;

  // Makes the character from "SmileyPrefab" and places it at virtual-screen (x, y).
  void Init(int x, int y, const std::string& prefab = kPrefab);
  static constexpr const char* kPrefab = "SmileyPrefab";
  // Takes a character already made from "SmileyPrefab" (its taps come here).
  void Adopt(engine::Object* character);
  // Places the character at a virtual-screen point, depth -5, wholly on
  // screen, sized with the puzzle (smaller where the puzzle is fitted smaller).
  void MoveTo(float x, float y);
  // Moves a character just far enough to lie wholly inside the view.
  static void KeepOnScreen(engine::Object* character);
  // Plays a state without touching the idle timer.
  void Play(const std::string& sState);
  // Plays a state raised by the puzzle and restarts the idle period.
  void OnStatus(const std::string& status);
  // The idle check, once per frame (from SmilikEvents).
  void DoTimer();
  // Game seconds until DoTimer next does something (the engine's idle time).
  double IdleTimerDue() const;
  // The tap reaction (from SmilikEvents on pointer down).
  void OnPressed();
  void EnableSmilik(bool b) { bSmilikEnabled = b; }

  engine::Object* m_goSmilik = nullptr;
  engine::Animator* m_animator = nullptr;
  // The character's scale as its template made it.
  glm::vec3 m_v3BaseScale{1.0f};
  float m_fStartTime = 0.0f;
  float m_fPeriodIdle = 5.0f;
  bool m_timerActive = true;
  // Taps are answered; the puzzle screen sets this directly while its menu is open.
  bool bSmilikEnabled = true;

  // Called by the character's SmilikEvents when the character goes with its screen.
  void OnCharacterDestroyed();

 private:
  // The character object may go with its screen before this object does.
  bool CharacterAlive() const;
};
