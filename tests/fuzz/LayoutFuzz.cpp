// The layout and template reader: any JSON object description is built into
// objects with the app's components, run for a few frames and taken down
// again, or refused with a line in the log.
#include <nlohmann/json.hpp>
#include <string>

#include "FuzzSupport.h"
#include "engine/World.h"
#include "support/TestApp.h"

namespace fuzz {
namespace {

// Objects that outlive their screen would pile up from input to input.
void DropPersistence(nlohmann::json& spec, int depth = 0) {
  if (depth > 64) return;
  if (spec.is_object()) {
    spec.erase("persistent");
    for (auto& [key, value] : spec.items()) DropPersistence(value, depth + 1);
  } else if (spec.is_array()) {
    for (auto& value : spec) DropPersistence(value, depth + 1);
  }
}

}  // namespace

int FuzzLayout(const uint8_t* data, size_t size) {
  auto spec = nlohmann::json::parse(data, data + size, nullptr, false);
  if (spec.is_discarded()) return 0;
  DropPersistence(spec);
  engine::TestApp& app = App();
  app.world().Build(spec);
  app.Step(2);
  FUZZ_CHECK(app.LoadScreen("FuzzEmpty"), "the empty screen loads");
  return 0;
}

}  // namespace fuzz

BIMSY_FUZZ_TARGET(fuzz::FuzzLayout)
