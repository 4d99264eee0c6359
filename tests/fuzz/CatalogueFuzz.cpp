// The scene catalogue reader: whatever it accepts, Save writes and it reads
// back to the same records, floats bit for bit.
#include <string>

#include "FuzzSupport.h"
#include "content/IRSceneContainer.h"

namespace fuzz {
namespace {

// Floats go through SameFloat because == would call a NaN different from itself and 0 equal to -0.
// A field added to IRSprite has to be added here too, or its loss in writing goes unnoticed.
bool SameSprite(const IRSprite& a, const IRSprite& b) {
  return a.Name == b.Name && a.Type == b.Type && a.File == b.File && SameFloat(a.X, b.X) && SameFloat(a.Y, b.Y) &&
         SameFloat(a.XT, b.XT) && SameFloat(a.YT, b.YT) && SameFloat(a.ScX, b.ScX) && SameFloat(a.ScY, b.ScY) &&
         SameFloat(a.targetscale, b.targetscale);
}

bool SameScene(const IRScene& a, const IRScene& b) {
  // A missing sprite list and an empty one count as different. As both sides agree on that here,
  // the code below needs to test only a before it opens both.
  if (!(a.Name == b.Name && a.Difficulty == b.Difficulty && a.Bundle == b.Bundle &&
        a.InsideBundleNum == b.InsideBundleNum && SameFloat(a.SmX, b.SmX) && SameFloat(a.SmY, b.SmY) &&
        a.maIRSprites.has_value() == b.maIRSprites.has_value())) {
    return false;
  }
  if (!a.maIRSprites) return true;
  // Equal sizes keep the index below within both lists.
  if (a.maIRSprites->size() != b.maIRSprites->size()) return false;
  for (size_t i = 0; i < a.maIRSprites->size(); ++i) {
    if (!SameSprite((*a.maIRSprites)[i], (*b.maIRSprites)[i])) return false;
  }
  return true;
}

}  // namespace

int FuzzCatalogue(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  IRSceneContainer first;
  // Only IRSceneError counts as a refusal; another exception leaves the function and shows up as a
  // failure.
  try {
    first = IRSceneContainer::LoadFromText(text);
  } catch (const IRSceneError&) {
    return 0;  // refused, as it may be
  }
  // The two parsed results are compared, not the texts, since the input may be laid out
  // differently from what ToText writes.
  const std::string written = first.ToText();
  IRSceneContainer second;
  try {
    second = IRSceneContainer::LoadFromText(written);
  } catch (const IRSceneError& e) {
    FUZZ_CHECK(false, std::string("what Save wrote is refused: ") + e.what() + "\n" + written);
  }
  FUZZ_CHECK(SameFloat(first.ScXGlobal, second.ScXGlobal) && SameFloat(first.ScYGlobal, second.ScYGlobal), written);
  FUZZ_CHECK(first.maIRScenes.has_value() == second.maIRScenes.has_value(), written);
  if (first.maIRScenes) {
    FUZZ_CHECK(first.maIRScenes->size() == second.maIRScenes->size(), written);
    for (size_t i = 0; i < first.maIRScenes->size(); ++i) {
      FUZZ_CHECK(SameScene((*first.maIRScenes)[i], (*second.maIRScenes)[i]),
                 "scene " + std::to_string(i) + "\n" + written);
    }
  }
  return 0;
}

}  // namespace fuzz

BIMSY_FUZZ_TARGET(fuzz::FuzzCatalogue)
