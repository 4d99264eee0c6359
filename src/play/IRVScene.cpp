// SPDX-License-Identifier: GPL-3.0-or-later
#include "play/IRVScene.h"

#include "content/Global.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/World.h"
#include "mascot/Smilik.h"
#include "play/Clicker.h"
#include "play/IRVDynamic.h"
#include "play/IRVSprite.h"
#include "play/StuckHelp.h"
#include "store/PlayerHash.h"
#include "store/Statistics.h"

// Builds a puzzle's sprites under one root parked out of sight, brings them into view by moving
// that root back, and judges each drop a piece reports. The constructor stores the root's position
// that Show restores, while pictures may still arrive later through the sprites' load callbacks. A
// wrong drop is counted and announced; a right one starts a search for loose pieces, and when none
// is left the status is saved, the sprites are frozen and the hub is told. Cleanup drops the
// sprites but leaves the root object for the caller to destroy.
IRVScene::IRVScene(const IRScene* irScene) {
  auto& eng = engine::Engine::Get();
  IRVSprite::ZADJUSTMENT_COUNTER = 0;
  m_rootObject = eng.world().Instantiate(ROOT_TEMPLATE);
  if (!m_rootObject) m_rootObject = eng.world().CreateObject(ROOT_TEMPLATE);
  m_v3storedPosition = m_rootObject->LocalPosition();
  m_rootObject->SetLocalPosition(OUT_OF_SIGHT);
  m_irScene = irScene;
  if (!irScene) return;

  if (irScene->maIRSprites) {
    for (const IRSprite& s : *irScene->maIRSprites) {
      const std::string type = s.Type.value_or("");
      if (type == Global::TYPE_DYNAMIC) {
        lsIrvsprites.push_back(std::make_unique<IRVDynamic>(this, &s, m_rootObject));
      } else if (type == Global::TYPE_STATIC) {
        lsIrvsprites.push_back(std::make_unique<IRVStatic>(this, &s, m_rootObject));
      } else if (type == Global::TYPE_BACKGROUND) {
        lsIrvsprites.push_back(std::make_unique<IRVBackground>(this, &s, m_rootObject));
      } else {
        // Nothing sensible to show for an unknown kind; the rest of the scene still plays.
        eng.log().Warning("IRVScene: sprite \"" + s.Name.value_or("") + "\" of scene \"" + irScene->Name.value_or("") +
                          "\" has the unknown type \"" + type + "\" and is left out");
      }
    }
  }
  for (auto& sprite : lsIrvsprites) sprite->Load();
}

// Defined here because the header only forward-declares IRVSprite, and destroying the unique_ptrs
// needs the complete type.
IRVScene::~IRVScene() = default;

void IRVScene::FollowScreenSize() {
  for (auto& sprite : lsIrvsprites) sprite->FollowScreenSize();
}

void IRVScene::Show() {
  if (m_rootObject && engine::Engine::Get().world().IsAlive(m_rootObject)) {
    m_rootObject->SetLocalPosition(m_v3storedPosition);
  }
  m_dStartTime = engine::Engine::Get().clock().TimeExact();
  // Started once the child sees it (not while it waits out of sight), and a
  // completed puzzle stays completed when it is played again.
  if (m_irScene && Global::bWasLoaded && !Global::IsCompletedStatus(PlayerHash::GetSceneStatusInfo(*m_irScene))) {
    PlayerHash::SetSceneStatusInfo(*m_irScene, Global::SCENESTATUS_INPROGRESS);
  }
}

// A correctly placed piece must have m_bInplace set before this call, because the search reads the
// flags of all pieces, the dropped one included. With two placeable pieces and a distractor, the
// first right drop finds one loose and the second completes the puzzle.
void IRVScene::OnIRVDynamicDropped(IRVDynamic* irvdDynamic, bool bInPlace) {
  IRVDynamic* loose = nullptr;
  for (auto& sprite : lsIrvsprites) {
    if (!sprite->m_irsprite || sprite->m_irsprite->Type.value_or("") != Global::TYPE_DYNAMIC) continue;
    // The cast relies on the constructor making an IRVDynamic for exactly this type string.
    auto* piece = static_cast<IRVDynamic*>(sprite.get());
    if (!piece->m_bNInplaceIsnotPossible && !piece->m_bInplace) {
      loose = piece;
      break;
    }
  }
  if (!bInPlace) {
    ++m_nWrongDrops;
    Clicker::Instance().RaiseStatus(Smilik::PUZZLE_WRONG_ANSWER);
    if (irvdDynamic) {
      ++irvdDynamic->m_nWrongDrops;
      stuck_help::OnWrongDrop(*irvdDynamic);
    }
    return;
  }
  if (loose) {
    Clicker::Instance().RaiseStatus(Smilik::PUZZLE_CORRECT_ANSWER);
    return;
  }
  // Set before the hub is told, since Main's completion sequence flushes PlayerHash.
  if (m_irScene) PlayerHash::SetSceneStatusInfo(*m_irScene, Global::SCENESTATUS_SOLVED);
  Freeze();
  Clicker::Instance().RaiseSceneCompleted(this);
  // Follows the completion call because Main's handler for it sets bSmilikStatusFinished, which
  // delays the next status by pauseBeforeDimForTransition.
  PlayPuzzleFinishedSmilikAnimation();
}

void IRVScene::Freeze() {
  for (auto& sprite : lsIrvsprites) sprite->Freeze();
}

void IRVScene::Cleanup() {
  for (auto& sprite : lsIrvsprites) sprite->Cleanup();
  lsIrvsprites.clear();
  PlayerHash::FlushInBackground();
  Statistics::FlushToLocalFile();
}

// The counter is shared by all scenes and cycles from 1 to 4: at 4 it picks PUZZLE_FINISHED4,
// becomes 5 and wraps to 1.
void IRVScene::PlayPuzzleFinishedSmilikAnimation() {
  const std::string* state = &Smilik::PUZZLE_FINISHED1;
  switch (Global::smilikPuzzleFinishedTypeCounter) {
    case 2:
      state = &Smilik::PUZZLE_FINISHED2;
      break;
    case 3:
      state = &Smilik::PUZZLE_FINISHED3;
      break;
    case 4:
      state = &Smilik::PUZZLE_FINISHED4;
      break;
    default:
      break;
  }
  Clicker::Instance().RaiseStatus(*state);
  ++Global::smilikPuzzleFinishedTypeCounter;
  if (Global::smilikPuzzleFinishedTypeCounter > 4) Global::smilikPuzzleFinishedTypeCounter = 1;
}

// A failed load counts as settled, and a scene without sprites is settled at once.
bool IRVScene::AllPicturesSettled() const {
  for (auto& sprite : lsIrvsprites) {
    if (!sprite->m_bSettled) return false;
  }
  return true;
}

size_t IRVScene::PicturesShown() const {
  size_t n = 0;
  for (auto& sprite : lsIrvsprites) n += sprite->m_bLoaded ? 1 : 0;
  return n;
}
