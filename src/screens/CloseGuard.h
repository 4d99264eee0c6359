// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

// What a request to close the app does. A child may hit the window's close
// button, Alt+F4 or Escape mid-puzzle: a grown-up answers the gate first, and
// only then the app quits. In the parents' corner (reached through the gate)
// it quits at once. In kiosk mode nothing but the parents' corner quits.
class CloseGuard {
 public:
  static constexpr const char* kParentsScreen = "ParentCorner";

  // Puts the guard in front of the platform's close requests.
  static void Install();
  static void SetKiosk(bool on) { s_kiosk = on; }
  static bool Kiosk() { return s_kiosk; }

  // True when the request was taken (gate asked, or refused).
  static bool OnCloseRequest();
  // The home screen opens the gate for a quit asked on a screen that has none.
  static bool TakePendingGate();
  // Forgets the class-wide state, as at a process start.
  static void ResetClassState() {
    s_kiosk = false;
    s_pendingGate = false;
  }

 private:
  static inline bool s_kiosk = false;
  static inline bool s_pendingGate = false;
};
