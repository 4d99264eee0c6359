// The preference file, plain and enciphered: load, flush, load gives the
// same entries. The first byte picks the form: the plain file, the
// enciphered file as given, or the rest enciphered first.
#include <cmath>
#include <string>

#include "FuzzSupport.h"
#include "engine/Engine.h"
#include "engine/Platform.h"
#include "store/PlayerHash.h"
#include "support/TestApp.h"

namespace fuzz {
namespace {

bool SameValue(const PlayerHash::Value& a, const PlayerHash::Value& b) {
  if (a.index() != b.index()) return false;
  if (auto f = std::get_if<float>(&a)) return SameFloat(*f, std::get<float>(b));
  return a == b;
}

bool SameTable(const std::map<std::string, PlayerHash::Value>& a, const std::map<std::string, PlayerHash::Value>& b) {
  if (a.size() != b.size()) return false;
  for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
    if (ia->first != ib->first || !SameValue(ia->second, ib->second)) return false;
  }
  return true;
}

}  // namespace

int FuzzPreferences(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::filesystem::path dir = App().engine().platform().UserDataDir();
  const int form = data[0] % 3;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  for (const char* name :
       {"PlayerHash.txt", "AdvancedPlayerHash.txt", "PlayerHash.txt.corrupt", "AdvancedPlayerHash.txt.corrupt"}) {
    std::error_code ec;
    std::filesystem::remove_all(dir / name, ec);
  }
  PlayerHash::ResetClassState();
  std::string content = text;
  if (form == 2) {
    content = PlayerHash::Encrypt(text);
    PlayerHash::ResetClassState();
  }
  WriteFile(dir / (form == 0 ? "PlayerHash.txt" : "AdvancedPlayerHash.txt"), content);

  const auto first = PlayerHash::Table();
  PlayerHash::EnableEncryption(form != 0);
  // Deleting a key that is not there marks the table changed, so the flush
  // writes, and leaves every entry as it was read (setting one would change
  // its type: a PLAYER_GUID held as a number would come back as text).
  std::string absent = "fuzz-absent";
  while (first.count(absent)) absent += '+';
  PlayerHash::DeleteKey(absent);
  PlayerHash::Flush();
  PlayerHash::ResetClassState();
  const auto second = PlayerHash::Table();
  FUZZ_CHECK(SameTable(first, second), "entries changed across load, flush, load");
  PlayerHash::ResetClassState();
  return 0;
}

}  // namespace fuzz

BIMSY_FUZZ_TARGET(fuzz::FuzzPreferences)
