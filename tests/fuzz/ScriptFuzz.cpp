// The --script parser: any text is parsed or refused with a line number.
#include <string>

#include "FuzzSupport.h"
#include "engine/ScriptRunner.h"

namespace fuzz {

int FuzzScript(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto commands = engine::ParseScript(text, &error);
  if (!commands) {
    FUZZ_CHECK(!error.empty() && error[0] >= '0' && error[0] <= '9', "a refusal names its line: " + error);
    return 0;
  }
  int last = 0;
  for (const auto& c : *commands) {
    FUZZ_CHECK(c.line > last, "commands keep their line order");
    last = c.line;
  }
  return 0;
}

}  // namespace fuzz

BIMSY_FUZZ_TARGET(fuzz::FuzzScript)
