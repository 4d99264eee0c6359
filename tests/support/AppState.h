#pragma once
#include "content/Global.h"
#include "store/IncrementPuzzleCounter.h"
#include "store/PlayerHash.h"

namespace testutil {

// Forgets the class-wide state of the content and store classes, as at a
// process start; fixtures add what their own layers keep.
inline void ResetAppStatics() {
  Global::Reset();
  PlayerHash::Reset();
  IncrementPuzzleCounter::Reset();
}

}  // namespace testutil
