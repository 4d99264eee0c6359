// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The child's progress as one thing, for "Reset progress": where each theme
// was left and whether it was played through (platform settings), the status
// of every scene (preference store), the weekly counters and the total, and
// the stars of the session under way. The parents' own choices (session
// length, registration, sound), the rotation counters and the statistics
// records are not progress and stay; the parents' corner's figures count
// only records after the reset (kResetAtKey).
class PlayerProgress {
 public:
  // Clears all of it and writes both stores at once.
  static void ResetAll();
  // Local time of the last reset, "YYYY-MM-DD HH:MM:SS" (platform settings).
  static constexpr const char* kResetAtKey = "ProgressResetAt";
};
