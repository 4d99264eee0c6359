// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "content/Global.h"
#include "play/Clicker.h"
#include "play/IRVSprite.h"
#include "play/Main.h"
#include "playtime/CSPlayTimeGlobals.h"
#include "playtime/PlaytimeTransitions.h"
#include "screens/CloseGuard.h"
#include "screens/KIPO_HomeScreen.h"
#include "screens/PermissionScreens.h"
#include "screens/PlaySoundOnClick.h"
#include "screens/RegistrationScene.h"
#include "store/Family.h"
#include "store/IncrementPuzzleCounter.h"
#include "store/PlayerHash.h"
#include "store/Statistics.h"
#include "store/TimeFunctions.h"

namespace testutil {

// Forgets the class-wide state of every class that keeps some, as at a
// process start. Every fixture calls this one helper, before and after.
inline void ResetAppStatics() {
  Global::ResetClassState();
  PlayerHash::ResetClassState();
  IncrementPuzzleCounter::ResetClassState();
  Statistics::ResetClassState();
  Clicker::ResetClassState();
  Main::ResetClassState();
  KIPO_HomeScreen::ResetClassState();
  PlaySoundOnClick::ResetClassState();
  RegistrationScene::ResetClassState();
  CSPlayTimeGlobals::ResetClassState();
  MaskingTransition::ResetClassState();
  IRVSprite::ResetClassState();
  TimeFunctions::ResetClassState();
  Family::ResetClassState();
  CloseGuard::ResetClassState();
  TipForParents::ResetClassState();
}

}  // namespace testutil
