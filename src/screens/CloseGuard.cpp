// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/CloseGuard.h"

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/World.h"
#include "screens/Calculator.h"
#include "screens/UiSwitch.h"

// Decides whether a close request ends the app: false lets it quit, true keeps it open. Where no
// gate can open, a flag carries the request to the home screen.
void CloseGuard::Install() {
  if (!engine::Engine::Exists()) return;
  engine::Engine::Get().platform().SetCloseHandler([] { return OnCloseRequest(); });
}

bool CloseGuard::OnCloseRequest() {
  auto& eng = engine::Engine::Get();
  engine::World& world = eng.world();
  if (world.CurrentScreen() == kParentsScreen) {
    eng.log().Info("CloseGuard: quitting from the parents' corner");
    return false;
  }
  // Tested after the parents' corner, so that screen can still quit in kiosk mode.
  if (s_kiosk) {
    eng.log().Info("CloseGuard: kiosk mode, the app quits only from the parents' corner");
    return true;
  }
  // A repeated request leaves the open gate as it is.
  if (ui_switch::CanvasEnabled(world, "CanvasCalculator")) {
    eng.log().Info("CloseGuard: the gate is already asking");
    return true;
  }
  if (Calculator::Open(world, Calculator::kActionQuit)) {
    eng.log().Info("CloseGuard: a grown-up is asked before quitting");
    return true;
  }
  // No gate on this screen (puzzles, Playtime): the home screen asks.
  eng.log().Info("CloseGuard: a grown-up is asked on the home screen before quitting");
  // Set before the load, so the home screen finds it.
  s_pendingGate = true;
  world.LoadScreen("KIPO_Home");
  return true;
}

// Reading clears the flag, so one request is handed over only once.
bool CloseGuard::TakePendingGate() {
  const bool pending = s_pendingGate;
  s_pendingGate = false;
  return pending;
}
