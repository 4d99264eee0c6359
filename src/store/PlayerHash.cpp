// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/PlayerHash.h"

#include <nettle/base64.h>
#include <nettle/cbc.h>
#include <nettle/des.h>

#include <charconv>
#include <cstdlib>
#include <cstring>

#include "content/IRSceneContainer.h"
#include "engine/Engine.h"
#include "engine/FileUtil.h"
#include "engine/FileWriter.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/Random.h"
#include "engine/SettingsStore.h"

namespace {

// Keeps a typed key-value table in memory and stores it as one text file, plain or enciphered with
// DES-CBC and Base64. The table lives in a single static State that EnsureLoaded fills on first
// use: the enciphered file is tried first, then the plain one, and the text goes through
// Deserialize into the map. Getters and setters touch only that map; setters raise a changed flag.
// A flush turns the map back into text, enciphers it if that mode is on, writes it, and only then
// removes the other form of the file.
constexpr const char* kLabel = "PlayerHash";
// The spaces are part of the separators. Fields have their bare ; and : escaped with a backslash,
// so the spaced forms cannot occur inside an escaped field and splitting on them needs no parser.
constexpr const char* kEntrySeparator = " ; ";
constexpr const char* kPartSeparator = " : ";

// Everything the class knows between calls. Assigning a fresh State is the whole reset, so new
// fields need a default that means "not loaded".
struct State {
  // Raised before the files are read, because Deserialize, Decrypt and SetString call EnsureLoaded
  // again while loading is under way.
  bool loaded = false;
  std::map<std::string, PlayerHash::Value> prefsHashtable;
  // Once raised it stays up until the state is reset, so each later flush writes the whole table
  // again; that is also how a failed write gets retried.
  bool hashTableChanged = false;
  std::string serializedOutput;
  // The text as loaded, already deciphered and without its final line end.
  std::string serializedInput;
  // The bare characters to escape, without the spaces that kEntrySeparator and kPartSeparator
  // have.
  std::array<std::string, 2> seperators{";", ":"};
  std::string fileName;
  std::string secureFileName;
  // Serves as both the DES key and the CBC start vector.
  std::array<uint8_t, 8> bytes{};
  // Tells how the loaded file was stored; securityModeEnabled tells how the next flush will store
  // it. The two may differ.
  bool wasEncrypted = false;
  bool securityModeEnabled = false;
  bool damaged = false;  // Deserialize met an entry it could not keep whole
};

State& S() {
  static State state;
  return state;
}

engine::Log& Log() { return engine::Engine::Get().log(); }

// Goes through the text once and does not look at its own output again, so replacing a backslash
// with two backslashes ends. An empty search text would be found at the same place forever, hence
// the early return.
std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (true) {
    size_t hit = text.find(from, pos);
    if (hit == std::string::npos) break;
    out.append(text, pos, hit - pos);
    out += to;
    pos = hit + from.size();
  }
  out.append(text, pos, std::string::npos);
  return out;
}

// Text with n separators gives n + 1 parts, and empty text gives one empty part, unless dropEmpty
// leaves the empty ones out. "a : " split at " : " gives "a" and "".
std::vector<std::string> Split(const std::string& text, const std::string& sep, bool dropEmpty) {
  std::vector<std::string> parts;
  size_t pos = 0;
  while (true) {
    size_t hit = text.find(sep, pos);
    std::string part = text.substr(pos, hit == std::string::npos ? std::string::npos : hit - pos);
    if (!(dropEmpty && part.empty())) parts.push_back(std::move(part));
    if (hit == std::string::npos) break;
    pos = hit + sep.size();
  }
  return parts;
}

std::string TypeName(const PlayerHash::Value& v) {
  // The case numbers are the positions of the types in PlayerHash::Value; reordering that variant
  // would write wrong type names into the file.
  switch (v.index()) {
    case 0:
      return "System.String";
    case 1:
      return "System.Int32";
    case 2:
      return "System.Int64";
    case 3:
      return "System.Single";
    case 4:
      return "System.Boolean";
    default:
      return std::get<PlayerHash::Unreadable>(v).typeName;
  }
}

// Log lines quote file content only this far.
std::string Quote(const std::string& text) {
  // A text of 200 bytes is logged as its first 80 bytes followed by "... (200 bytes)".
  constexpr size_t kQuoted = 80;
  if (text.size() <= kQuoted) return text;
  return text.substr(0, kQuoted) + "... (" + std::to_string(text.size()) + " bytes)";
}

std::string FloatText(float f) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, f);
  return std::string(buf, r.ptr);
}

// The value as text; nullopt for an entry without a value.
std::optional<std::string> ValueText(const PlayerHash::Value& v) {
  if (auto p = std::get_if<std::string>(&v)) return *p;
  if (auto p = std::get_if<int32_t>(&v)) return std::to_string(*p);
  if (auto p = std::get_if<int64_t>(&v)) return std::to_string(*p);
  if (auto p = std::get_if<float>(&v)) return FloatText(*p);
  // These spellings go into the file; GetTypeValue accepts them in upper or lower case.
  if (auto p = std::get_if<bool>(&v)) return std::string(*p ? "True" : "False");
  return std::nullopt;
}

// The whole text must be the number: "12x", " 12", "+12" and an empty text give nullopt, and so
// does a number out of range, such as 3000000000 for int32_t.
template <typename T>
std::optional<T> ParseNumber(const std::string& text) {
  T v{};
  const char* end = text.data() + text.size();
  auto r = std::from_chars(text.data(), end, v);
  if (r.ec != std::errc() || r.ptr != end) return std::nullopt;
  return v;
}

bool EqualsIgnoreCase(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The casts matter because tolower is undefined for negative values, which a plain char can
    // hold for bytes above 0x7F.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// The length of the longest prefix of `s` that is whole UTF-8 characters.
size_t Utf8Prefix(const std::vector<uint8_t>& s) {
  // Here i moves only past complete characters, so whatever makes the loop stop, it is a valid cut
  // point. n is the number of continuation bytes the lead byte asks for.
  size_t i = 0;
  while (i < s.size()) {
    const uint8_t c = s[i];
    size_t n = 0;
    if (c < 0x80)
      n = 0;
    else if (c >= 0xC2 && c <= 0xDF)
      n = 1;
    else if (c >= 0xE0 && c <= 0xEF)
      n = 2;
    else if (c >= 0xF0 && c <= 0xF4)
      n = 3;
    else
      return i;
    // The character is cut off by the end of the text. With E2 82 left, n is 2 and 2 bytes remain
    // where 3 are needed, so the prefix ends before E2.
    if (s.size() - i <= n) return i;
    for (size_t k = 1; k <= n; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return i;
    }
    i += n + 1;
  }
  return i;
}

bool IsValidUtf8(const std::vector<uint8_t>& s) { return Utf8Prefix(s) == s.size(); }

// The environment variable wins over the setting, and the setting over the built-in piece. A
// chosen piece that fails the check falls back to the built-in one; a bad environment value does
// not fall through to the setting.
std::string KeyPiece() {
  std::string piece = PlayerHash::kDefaultKeyPiece;
  std::string chosen;
  if (const char* env = std::getenv("BIMSY_PREFS_KEY_PIECE"); env && *env) {
    chosen = env;
  } else if (engine::Engine::Get().settings().HasKey(PlayerHash::kKeyPieceSetting)) {
    chosen = engine::Engine::Get().settings().GetString(PlayerHash::kKeyPieceSetting);
  } else {
    return piece;
  }
  bool ok = chosen.size() == 4;
  // Space, control characters and bytes outside ASCII are refused. With the length fixed at 4, the
  // piece fills exactly the first half of the 8 key bytes.
  for (char c : chosen) ok = ok && c > 0x20 && c < 0x7F;
  if (!ok) {
    Log().Warning(std::string(kLabel) + ": the key piece must be 4 ASCII characters; using the built-in one");
    return piece;
  }
  return chosen;
}

// Two 64-bit random numbers fill the 16 bytes, lowest byte first; then the version and variant
// bits are forced, as in A7 becoming 47 in byte 6 and FF becoming BF in byte 8. The dashes give
// the usual 8-4-4-4-12 form.
std::string NewUuid() {
  auto& random = engine::Engine::Get().random();
  uint8_t b[16];
  for (int half = 0; half < 2; ++half) {
    uint64_t r = random.Next();
    for (int i = 0; i < 8; ++i) b[half * 8 + i] = static_cast<uint8_t>(r >> (8 * i));
  }
  b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += hex[b[i] >> 4];
    out += hex[b[i] & 0x0F];
  }
  return out;
}

// Present with a value; an entry whose type could not be read has none.
bool HoldsValue(const std::string& key) {
  // Looks at the table directly without loading it, so the store must be loaded before the call.
  // EnsureLoaded calls this itself, and the getters call it after Find.
  auto it = S().prefsHashtable.find(key);
  return it != S().prefsHashtable.end() && !std::holds_alternative<PlayerHash::Unreadable>(it->second);
}

// Reads a store file; nullopt with the reason when it is not a readable file
// of a sane size (a store holds one short entry per puzzle).
std::optional<std::string> ReadStoreFile(const std::string& file, std::string& why) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    why = "it is not a file";
    return std::nullopt;
  }
  const auto size = std::filesystem::file_size(file, ec);
  // On an error file_size returns the largest possible number, so ec is checked first; otherwise
  // the reason would quote a nonsense size. The read below then decides.
  if (!ec && size > PlayerHash::kMaxFileBytes) {
    why = "it has " + std::to_string(size) + " bytes, more than " + std::to_string(PlayerHash::kMaxFileBytes);
    return std::nullopt;
  }
  auto text = engine::ReadWholeFile(file);
  if (!text) why = "it cannot be read";
  return text;
}

// Moves a file that is no store out of the way, so the next flush cannot overwrite it.
void SetAside(const std::string& file, const std::string& why) {
  std::string error;
  const std::string aside = engine::SetAside(file, &error);
  Log().Error(std::string(kLabel) + ": " + file + " is not a store (" + why + "); " +
              (aside.empty() ? "setting it aside failed (" + error + ")" : "kept as " + aside) +
              ", starting without it");
}

// The key of an enciphered store, kept beside it: losing the device
// identifier (or the key piece's setting) alone must not lose the progress.
// It adds nothing to what a reader of the folder has: the identifier lies
// beside the store as well.
std::string KeyFileOf(const std::string& secureFile) { return secureFile + ".key"; }

// Always 16 lower-case digits, two for each byte, which is the form ReadKeyFile takes back.
std::string HexOf(const std::array<uint8_t, 8>& key) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (uint8_t b : key) {
    out += hex[b >> 4];
    out += hex[b & 0x0F];
  }
  return out;
}

// Reads the first 16 characters as 8 bytes and ignores what follows, such as the line end the
// flush adds. A short or unreadable file, or one with anything but hex digits there, gives nullopt
// rather than a partial key.
std::optional<std::array<uint8_t, 8>> ReadKeyFile(const std::string& file) {
  auto text = engine::ReadWholeFile(file);
  if (!text || text->size() < 16) return std::nullopt;
  std::array<uint8_t, 8> key{};
  for (size_t i = 0; i < 8; ++i) {
    unsigned v = 0;
    auto r = std::from_chars(text->data() + 2 * i, text->data() + 2 * i + 2, v, 16);
    // Both digits must be used up: for "4g" from_chars succeeds after one character, and only the
    // pointer shows that the second was no digit.
    if (r.ec != std::errc() || r.ptr != text->data() + 2 * i + 2) return std::nullopt;
    key[i] = static_cast<uint8_t>(v);
  }
  return key;
}

// What can be deciphered of a cut or damaged enciphered file: every whole
// block before the damage, as far as it is text. Its last entry may be cut;
// the reader drops it.
std::optional<std::string> SalvageCipher(const std::string& text, const std::array<uint8_t, 8>& key) {
  // Line breaks and blanks are skipped, while "=" or a foreign character ends the usable part,
  // since later characters could no longer be lined up in groups of four.
  std::string b64;
  for (char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/')
      b64 += c;
    else if (c == '=' || !std::isspace(static_cast<unsigned char>(c)))
      break;
  }
  // Four characters carry three bytes, and DES needs whole blocks of eight. From 30 characters 28
  // are used, giving 21 bytes, of which the first 16 make two blocks.
  b64.resize(b64.size() / 4 * 4);
  if (b64.empty()) return std::nullopt;
  base64_decode_ctx ctx;
  base64_decode_init(&ctx);
  std::vector<uint8_t> cipher(BASE64_DECODE_LENGTH(b64.size()) + 1);
  size_t length = cipher.size();
  if (!base64_decode_update(&ctx, &length, cipher.data(), b64.size(), b64.data())) return std::nullopt;
  cipher.resize(length / DES_BLOCK_SIZE * DES_BLOCK_SIZE);
  if (cipher.empty()) return std::nullopt;
  des_ctx des;
  des_set_key(&des, key.data());
  uint8_t chain[DES_BLOCK_SIZE];
  // The start vector is the key, as in Encrypt. It is copied because cbc_decrypt overwrites the
  // buffer with the last cipher block.
  std::memcpy(chain, key.data(), DES_BLOCK_SIZE);
  std::vector<uint8_t> plain(cipher.size());
  cbc_decrypt(&des, reinterpret_cast<nettle_cipher_func*>(des_decrypt), DES_BLOCK_SIZE, chain, cipher.size(),
              plain.data(), cipher.data());
  // A wrong key gives noise: only a plain text that starts like a store counts.
  plain.resize(Utf8Prefix(plain));
  // Stops at the first control character other than tab and line ends. Padding bytes are 1 to 8,
  // all below 0x09, so the padding of an undamaged last block falls away here without being
  // checked.
  size_t good = 0;
  while (good < plain.size() && plain[good] >= 0x09 && plain[good] != 0x7F &&
         (plain[good] >= 0x20 || plain[good] == '\n' || plain[good] == '\r' || plain[good] == '\t'))
    ++good;
  const std::string out(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(good));
  if (out.find(" : ") == std::string::npos) return std::nullopt;
  return out;
}

}  // namespace

// Runs once until ResetClassState and is called first by the members that need the state. It picks
// the file, reads it into the table, keeps a copy if it was damaged, makes sure there is a
// PlayerGUID and registers the flush for shutdown.
void PlayerHash::EnsureLoaded() {
  State& s = S();
  if (s.loaded) return;
  s = State{};
  s.loaded = true;
  auto& engine = engine::Engine::Get();
  const std::string dir = engine.platform().ProfileDir().string();
  s.fileName = dir + "/PlayerHash.txt";
  s.secureFileName = dir + "/" + kSecureFileName;
  s.bytes = KeyBytes();
  s.securityModeEnabled = engine.settings().GetInt(kEncipherSetting, 0) == 1;

  std::error_code ec;
  // The file that was read, when what it held could not all be read back.
  std::string damagedFile;
  std::string damagedText;
  // symlink_status does not follow links, so a link to nowhere still counts as present;
  // ReadStoreFile then refuses it and it is set aside instead of being overlooked.
  if (std::filesystem::exists(std::filesystem::symlink_status(s.secureFileName, ec))) {
    std::string why;
    auto text = ReadStoreFile(s.secureFileName, why);
    // An empty file deciphers to nothing; it is not a store, and taking it for
    // one would skip the plain file and overwrite it at the next flush.
    std::optional<std::string> plain;
    const auto keptKey = KeptKey(s.secureFileName);
    if (text && text->empty()) {
      // From strict to lenient: the current key, then the key kept beside the store, and only then
      // the salvage of a part, with the current key before the kept one. Salvage earlier would
      // take an intact file under another key for a damaged one.
      why = "it is empty";
    } else if (text && !(plain = Decrypt(*text))) {
      if (keptKey && *keptKey != s.bytes && (plain = DecryptWith(*text, *keptKey))) {
        engine.log().Warning(std::string(kLabel) + ": " + s.secureFileName +
                             " was enciphered under another key (a lost or changed device identifier); read with "
                             "the key kept beside it, written under the new one from now on");
      } else if ((plain = SalvageCipher(*text, s.bytes)) || (keptKey && (plain = SalvageCipher(*text, *keptKey)))) {
        s.damaged = true;
      } else {
        why = "it cannot be deciphered";
      }
    }
    if (plain) {
      s.wasEncrypted = true;
      s.serializedInput = *plain;
      damagedFile = s.secureFileName;
      // The bytes as they were on disk, still enciphered, so that a copy of a damaged file loses
      // nothing.
      damagedText = *text;
    } else {
      SetAside(s.secureFileName, why);
    }
  }
  // Read only when the enciphered file gave no text. When both exist the enciphered one wins, and
  // for that reason a flush removes the form it did not write.
  if (!s.wasEncrypted && std::filesystem::exists(std::filesystem::symlink_status(s.fileName, ec))) {
    std::string why;
    if (auto text = ReadStoreFile(s.fileName, why)) {
      s.serializedInput = *text;
      damagedFile = s.fileName;
      damagedText = *text;
    } else {
      SetAside(s.fileName, why);
    }
  }
  if (!s.serializedInput.empty()) {
    // Drops one line end, LF or CRLF, such as an editor adds; otherwise it would become part of
    // the last type name. Serialize relies on exactly one being dropped.
    if (s.serializedInput.back() == '\n') s.serializedInput.pop_back();
    if (!s.serializedInput.empty() && s.serializedInput.back() == '\r') s.serializedInput.pop_back();
    Deserialize(s.serializedInput);
    // Every entry that could be read is kept; the file as it was is kept
    // beside it before anything overwrites it.
    if (s.damaged) {
      std::string error;
      const std::string copy = engine::KeepCorruptCopy(damagedFile, damagedText, &error);
      if (!copy.empty()) {
        engine.log().Error(std::string(kLabel) + ": " + damagedFile + " is damaged; " +
                           std::to_string(s.prefsHashtable.size()) + " whole entries are kept, the file as it was in " +
                           copy);
      } else {
        engine.log().Error(std::string(kLabel) + ": " + damagedFile + " is damaged; cannot keep a copy: " + error);
      }
      s.hashTableChanged = true;  // the next flush writes what was kept, whole
    }
  }
  // Support mail and statistics carry this identifier.
  if (!HoldsValue(PlayerGUID)) {
    SetString(PlayerGUID, NewUuid());
    engine.log().Info(std::string(kLabel) + ": created " + PlayerGUID);
  }
  // Setters change only the table, so this hook is what writes changes made after the last
  // explicit flush.
  engine.AddShutdownHook(&PlayerHash::Flush);
}

// Changes not yet flushed are lost. A background write already handed over is not affected, since
// it works on its own copies.
void PlayerHash::ResetClassState() { S() = State{}; }

std::optional<std::array<uint8_t, 8>> PlayerHash::KeptKey(const std::string& secureFile) {
  return ReadKeyFile(KeyFileOf(secureFile));
}

// Four characters of the key piece and up to four of the device identifier, filled with '0' when
// the identifier is shorter: an identifier "ab" gives the piece followed by "ab00".
std::array<uint8_t, 8> PlayerHash::KeyBytes() {
  std::string text = KeyPiece() + engine::Engine::Get().platform().DeviceId().substr(0, 4);
  text.resize(8, '0');
  std::array<uint8_t, 8> bytes{};
  std::memcpy(bytes.data(), text.data(), 8);
  return bytes;
}

// Replaces whatever the key held, of whatever type, and marks the table changed even if the value
// is the same.
void PlayerHash::Put(const std::string& key, Value value) {
  EnsureLoaded();
  S().prefsHashtable[key] = std::move(value);
  S().hashTableChanged = true;
}

// Gives a pointer into the table, or nullptr when the key is absent, its type could not be read,
// or it holds another type; only the last is logged. The next change to the entry can make the
// pointer invalid, so callers copy the value at once.
template <typename T>
const T* PlayerHash::Find(const std::string& key, const char* wanted) {
  EnsureLoaded();
  auto it = S().prefsHashtable.find(key);
  if (it == S().prefsHashtable.end() || std::holds_alternative<Unreadable>(it->second)) return nullptr;
  if (auto p = std::get_if<T>(&it->second)) return p;
  Log().Error(std::string(kLabel) + ": \"" + Quote(key) + "\" holds a " + Quote(TypeName(it->second)) + ", not a " +
              wanted);
  return nullptr;
}

bool PlayerHash::HasKey(const std::string& key) {
  EnsureLoaded();
  // Counts entries whose type could not be read as well, unlike HoldsValue, so true does not
  // promise that a getter finds a value.
  return S().prefsHashtable.count(key) > 0;
}

// The C++ type of the value picks the variant's type and with it the type name in the file. There
// is no conversion between number types: after SetInt, GetLong logs an error and returns 0.
void PlayerHash::SetString(const std::string& key, const std::string& value) { Put(key, value); }
void PlayerHash::SetInt(const std::string& key, int32_t value) { Put(key, value); }
void PlayerHash::SetLong(const std::string& key, int64_t value) { Put(key, value); }
void PlayerHash::SetFloat(const std::string& key, float value) { Put(key, value); }
void PlayerHash::SetBool(const std::string& key, bool value) { Put(key, value); }

// Unlike the typed getters this takes a value of any readable type and returns its text without
// logging, so an int 5 reads as "5" and a bool as "True".
std::optional<std::string> PlayerHash::GetString(const std::string& key) {
  EnsureLoaded();
  auto it = S().prefsHashtable.find(key);
  if (it == S().prefsHashtable.end()) return std::nullopt;
  return ValueText(it->second);
}

int32_t PlayerHash::GetInt(const std::string& key) {
  auto p = Find<int32_t>(key, "System.Int32");
  return p ? *p : 0;
}
int64_t PlayerHash::GetLong(const std::string& key) {
  auto p = Find<int64_t>(key, "System.Int64");
  return p ? *p : 0;
}
float PlayerHash::GetFloat(const std::string& key) {
  auto p = Find<float>(key, "System.Single");
  return p ? *p : 0.0f;
}
bool PlayerHash::GetBool(const std::string& key) {
  auto p = Find<bool>(key, "System.Boolean");
  return p ? *p : false;
}

std::string PlayerHash::GetString(const std::string& key, const std::string& defaultValue) {
  if (auto v = GetString(key)) return *v;
  // Reached for a missing key and for an entry whose type could not be read; the default replaces
  // the latter.
  Put(key, defaultValue);
  return defaultValue;
}

int32_t PlayerHash::GetInt(const std::string& key, int32_t defaultValue) {
  if (auto p = Find<int32_t>(key, "System.Int32")) return *p;
  // A value of another type is left alone: if the key holds the string "x", the caller gets the
  // default but "x" stays stored. Only a missing or unreadable entry is filled. The other typed
  // getters below do the same.
  if (!HoldsValue(key)) Put(key, defaultValue);
  return defaultValue;
}
int64_t PlayerHash::GetLong(const std::string& key, int64_t defaultValue) {
  if (auto p = Find<int64_t>(key, "System.Int64")) return *p;
  if (!HoldsValue(key)) Put(key, defaultValue);
  return defaultValue;
}
float PlayerHash::GetFloat(const std::string& key, float defaultValue) {
  if (auto p = Find<float>(key, "System.Single")) return *p;
  if (!HoldsValue(key)) Put(key, defaultValue);
  return defaultValue;
}
bool PlayerHash::GetBool(const std::string& key, bool defaultValue) {
  if (auto p = Find<bool>(key, "System.Boolean")) return *p;
  if (!HoldsValue(key)) Put(key, defaultValue);
  return defaultValue;
}

void PlayerHash::DeleteKey(const std::string& key) {
  EnsureLoaded();
  S().prefsHashtable.erase(key);
  S().hashTableChanged = true;
}

// PlayerGUID goes too, and a new one is made only by the next load, not by the next access.
void PlayerHash::DeleteAll() {
  EnsureLoaded();
  S().prefsHashtable.clear();
  S().hashTableChanged = true;
}

// Does not mark the table changed, so the other form is written at the next flush that has a
// change to save.
void PlayerHash::EnableEncryption(bool enabled) {
  EnsureLoaded();
  S().securityModeEnabled = enabled;
}

bool PlayerHash::WasPreferenceFileEncrypted() {
  EnsureLoaded();
  return S().wasEncrypted;
}

// A scene without a Name and a scene without a stored status both give "".
std::string PlayerHash::GetSceneStatusInfo(const IRScene& irScene) {
  if (!irScene.Name) return "";
  return GetString(*irScene.Name).value_or("");
}

void PlayerHash::SetSceneStatusInfo(const IRScene& irScene, const std::string& status) {
  if (!irScene.Name) {
    Log().Warning(std::string(kLabel) + ": a scene without puzzle_ID has no status");
    return;
  }
  SetString(*irScene.Name, status);
}

// Writes "key : value : type" entries in key order, so the same table gives the same text. A
// string "x;y" under A and an int 5 under n become "A : x\;y : System.String ; n : 5 :
// System.Int32". The text also stays in serializedOutput, where FlushWith picks it up.
std::string PlayerHash::Serialize() {
  EnsureLoaded();
  State& s = S();
  std::string out;
  bool first = true;
  for (const auto& [key, value] : s.prefsHashtable) {
    if (!first) out += kEntrySeparator;
    first = false;
    const std::string text =
        std::holds_alternative<Unreadable>(value) ? std::get<Unreadable>(value).text : *ValueText(value);
    out += EscapeNonSeperators(key, s.seperators);
    out += kPartSeparator;
    out += EscapeNonSeperators(text, s.seperators);
    out += kPartSeparator;
    // Only a type name read from the file can hold separators; escaped, it
    // cannot split or join entries. Known names have nothing to escape.
    out += EscapeNonSeperators(TypeName(value), s.seperators);
  }
  // The reader drops one line end from the end of the file; an odd type name
  // that ends the text with one of its own gets one to drop.
  if (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out += "\r\n";
  s.serializedOutput = out;
  return out;
}

// Adds to the table without clearing it and does not mark it changed, so merely loading an intact
// store causes no write.
void PlayerHash::Deserialize(const std::string& text) {
  EnsureLoaded();
  State& s = S();
  // Empty entries are dropped here, but empty parts are kept below: an empty string is stored as
  // "k :  : System.String" and must still give three parts.
  const auto pieces = Split(text, kEntrySeparator, true);
  for (size_t i = 0; i < pieces.size(); ++i) {
    const std::string& piece = pieces[i];
    const auto parts = Split(piece, kPartSeparator, false);
    // An entry such as "k : 5" has lost its type and perhaps part of its value, so nothing of it
    // is stored; the damaged flag makes EnsureLoaded keep a copy of the file.
    if (parts.size() < 3) {
      Log().Warning(std::string(kLabel) + "::Deserialize() parameterContent has " + std::to_string(parts.size()) +
                    " elements; skipped");
      s.damaged = true;
      continue;
    }
    const std::string key = DeEscapeNonSeperators(parts[0], s.seperators);
    const std::string value = DeEscapeNonSeperators(parts[1], s.seperators);
    const std::string typeName = DeEscapeNonSeperators(parts[2], s.seperators);
    auto typed = GetTypeValue(typeName, value);
    // A type or value that does not read is kept as it came. A value of a
    // known type that does not read, or a type unknown in the last entry
    // (the file cut there), is damage: a copy is kept.
    bool knownType = false;
    for (const char* t : {"System.String", "System.Int32", "System.Int64", "System.Single", "System.Boolean"})
      knownType = knownType || typeName == t;
    if (!typed && (knownType || i + 1 == pieces.size())) s.damaged = true;
    // A later duplicate replaces an earlier one.
    s.prefsHashtable[key] = typed ? std::move(*typed) : Value(Unreadable{typeName, value});
    // Separators inside fields are escaped, so a fourth part means that two entries ran together
    // or the text was altered. The first three parts are kept and the rest is dropped.
    if (parts.size() > 3) {
      s.damaged = true;
      Log().Warning(std::string(kLabel) + "::Deserialize() parameterContent has " + std::to_string(parts.size()) +
                    " elements");
    }
  }
}

std::string PlayerHash::EscapeNonSeperators(const std::string& text, const std::array<std::string, 2>& separators) {
  // Backslashes must be doubled first; afterwards this would also double the ones put before
  // separators. "a;b\" becomes "a\;b\\".
  std::string out = ReplaceAll(text, "\\", "\\\\");
  for (const auto& sep : separators) out = ReplaceAll(out, sep, "\\" + sep);
  return out;
}

// Undoes the escaping: "\\\;" first becomes "\\;" and then "\;", the text that EscapeNonSeperators
// started from.
std::string PlayerHash::DeEscapeNonSeperators(const std::string& text, const std::array<std::string, 2>& separators) {
  std::string out = text;
  for (const auto& sep : separators) out = ReplaceAll(out, "\\" + sep, sep);
  return ReplaceAll(out, "\\\\", "\\");
}

// An unknown type name and a value that does not fit its type both give nullopt, with different
// log lines. Deserialize tells them apart by comparing the type name itself.
std::optional<PlayerHash::Value> PlayerHash::GetTypeValue(const std::string& typeName, const std::string& value) {
  std::optional<Value> result;
  bool known = true;
  if (typeName == "System.String") {
    result = value;
  } else if (typeName == "System.Int32") {
    if (auto v = ParseNumber<int32_t>(value)) result = *v;
  } else if (typeName == "System.Int64") {
    if (auto v = ParseNumber<int64_t>(value)) result = *v;
  } else if (typeName == "System.Single") {
    if (auto v = ParseNumber<float>(value)) result = *v;
  } else if (typeName == "System.Boolean") {
    if (EqualsIgnoreCase(value, "True")) result = true;
    if (EqualsIgnoreCase(value, "False")) result = false;
  } else {
    known = false;
    Log().Error("Unsupported type: " + Quote(typeName));
  }
  if (known && !result) Log().Error(std::string(kLabel) + ": \"" + Quote(value) + "\" is not a " + typeName);
  return result;
}

std::vector<uint8_t> PlayerHash::DesCbcEncrypt(const std::vector<uint8_t>& plain, const uint8_t key[8],
                                               const uint8_t iv[8]) {
  std::vector<uint8_t> data = plain;
  // Between 1 and 8 bytes are added, each holding that count: 13 bytes get three bytes of 3, and
  // 16 bytes get a full block of eight 8s. Without that extra block the end of the text could be
  // mistaken for padding.
  const size_t pad = DES_BLOCK_SIZE - plain.size() % DES_BLOCK_SIZE;
  data.insert(data.end(), pad, static_cast<uint8_t>(pad));
  des_ctx ctx;
  des_set_key(&ctx, key);  // weak keys still encipher; parity bits are ignored
  uint8_t chain[DES_BLOCK_SIZE];
  // cbc_encrypt changes the vector it is given, so it works on a copy; callers pass the key itself
  // as the vector.
  std::memcpy(chain, iv, DES_BLOCK_SIZE);
  std::vector<uint8_t> out(data.size());
  cbc_encrypt(&ctx, reinterpret_cast<nettle_cipher_func*>(des_encrypt), DES_BLOCK_SIZE, chain, data.size(), out.data(),
              data.data());
  return out;
}

std::optional<std::vector<uint8_t>> PlayerHash::DesCbcDecrypt(const std::vector<uint8_t>& cipher, const uint8_t key[8],
                                                              const uint8_t iv[8]) {
  // Padding makes every cipher text at least one block long, so an empty one cannot come from
  // DesCbcEncrypt.
  if (cipher.empty() || cipher.size() % DES_BLOCK_SIZE != 0) return std::nullopt;
  des_ctx ctx;
  des_set_key(&ctx, key);
  uint8_t chain[DES_BLOCK_SIZE];
  std::memcpy(chain, iv, DES_BLOCK_SIZE);
  std::vector<uint8_t> out(cipher.size());
  cbc_decrypt(&ctx, reinterpret_cast<nettle_cipher_func*>(des_decrypt), DES_BLOCK_SIZE, chain, cipher.size(),
              out.data(), cipher.data());
  // The last byte gives the padding length, and all padding bytes must agree with it. A wrong key
  // mostly shows here, as noise rarely ends in valid padding.
  const uint8_t pad = out.back();
  if (pad == 0 || pad > DES_BLOCK_SIZE) return std::nullopt;
  for (size_t i = out.size() - pad; i < out.size(); ++i) {
    if (out[i] != pad) return std::nullopt;
  }
  out.resize(out.size() - pad);
  return out;
}

std::string PlayerHash::Encrypt(const std::string& text) {
  EnsureLoaded();
  // Empty text stays empty instead of becoming one block of padding; DecryptWith mirrors this.
  if (text.empty()) return "";
  const auto& key = S().bytes;
  auto cipher = DesCbcEncrypt(std::vector<uint8_t>(text.begin(), text.end()), key.data(), key.data());
  std::string out(BASE64_ENCODE_RAW_LENGTH(cipher.size()), '\0');
  base64_encode_raw(out.data(), cipher.size(), cipher.data());
  return out;
}

std::optional<std::string> PlayerHash::Decrypt(const std::string& text) {
  EnsureLoaded();
  return DecryptWith(text, S().bytes);
}

std::optional<std::string> PlayerHash::DecryptWith(const std::string& text, const std::array<uint8_t, 8>& key) {
  if (text.empty()) return std::string();
  base64_decode_ctx ctx;
  base64_decode_init(&ctx);
  std::vector<uint8_t> cipher(BASE64_DECODE_LENGTH(text.size()) + 1);
  size_t length = cipher.size();
  // The final call refuses Base64 that stops in the middle of a group, which the update alone
  // would accept.
  if (!base64_decode_update(&ctx, &length, cipher.data(), text.size(), text.data()) || !base64_decode_final(&ctx)) {
    return std::nullopt;
  }
  cipher.resize(length);
  auto plain = DesCbcDecrypt(cipher, key.data(), key.data());
  // Noise can end in valid padding by chance, such as a single byte 1, so the text must be UTF-8
  // as well before the key counts as right.
  if (!plain || !IsValidUtf8(*plain)) return std::nullopt;
  return std::string(plain->begin(), plain->end());
}

void PlayerHash::Flush() { FlushWith(false); }

void PlayerHash::FlushInBackground() { FlushWith(true); }

// Both kinds of flush build the full text here on the calling thread; only the file work differs.
// Without a change since loading nothing is written.
void PlayerHash::FlushWith(bool background) {
  EnsureLoaded();
  State& s = S();
  if (!s.hashTableChanged) return;
  Serialize();
  const std::string target = s.securityModeEnabled ? s.secureFileName : s.fileName;
  const std::string other = s.securityModeEnabled ? s.fileName : s.secureFileName;
  const std::string text = s.securityModeEnabled ? Encrypt(s.serializedOutput) : s.serializedOutput;
  // The text to write now lives in its own variable, so the state need not hold a second copy.
  s.serializedOutput.clear();
  std::error_code ec;
  if (!s.securityModeEnabled && std::filesystem::exists(std::filesystem::symlink_status(s.secureFileName, ec))) {
    Log().Warning(std::string(kLabel) + ": the store is written in plain text from now on (" + kEncipherSetting +
                  " is not 1); the enciphered " + s.secureFileName + " is removed");
  }
  if (background) {
    // The key beside the store and the removal of the other form follow a
    // write that worked, as below; a failed one leaves both files as they are.
    engine::Log* log = &Log();
    const bool secure = s.securityModeEnabled;
    const std::string keyFile = KeyFileOf(s.secureFileName);
    const std::string keyText = HexOf(s.bytes) + "\n";
    // The callback captures copies, not the State, which may have changed or been reset by the
    // time the write is done. The log is held by pointer and has to outlive the write.
    engine::WriteFileInBackground(target, text, 0600, [=](bool ok, const std::string& error) {
      if (!ok) {
        log->Warning(std::string(kLabel) + "::Flush() opening file for writing failed: " + target);
        log->Warning(std::string(kLabel) + ": " + error);
        return;
      }
      std::string keyError;
      if (secure && !engine::WriteFileAtomically(keyFile, keyText, &keyError)) {
        log->Warning(std::string(kLabel) + ": cannot keep the key beside the store: " + keyError);
      }
      std::error_code rec;
      std::filesystem::remove(other, rec);
      if (!secure) std::filesystem::remove(keyFile, rec);
    });
    return;
  }
  // An older background flush must not land over this one.
  engine::WaitForBackgroundWrites();
  // A temporary file renamed over the target: a crash mid-write keeps the old store.
  std::string error;
  if (!engine::WriteFileAtomically(target, text, &error)) {
    Log().Warning(std::string(kLabel) + "::Flush() opening file for writing failed: " + target);
    Log().Warning(std::string(kLabel) + ": " + error);
    return;
  }
  // The key goes out only after the store has been written. Written earlier, it would no longer
  // match the old store if the store's own write failed.
  if (s.securityModeEnabled) {
    if (!engine::WriteFileAtomically(KeyFileOf(s.secureFileName), HexOf(s.bytes) + "\n", &error)) {
      Log().Warning(std::string(kLabel) + ": cannot keep the key beside the store: " + error);
    }
  }
  // A leftover enciphered file would be read in preference to a newer plain one at the next load,
  // so the other form must go. Removing it after the write means that one form is there
  // throughout.
  std::filesystem::remove(other, ec);
  if (!s.securityModeEnabled) std::filesystem::remove(KeyFileOf(s.secureFileName), ec);
}

// A reference to the live table, not a copy: later sets and deletes show through it, and
// ResetClassState empties it.
const std::map<std::string, PlayerHash::Value>& PlayerHash::Table() {
  EnsureLoaded();
  return S().prefsHashtable;
}

// Only the path in the profile folder; the file need not exist, for instance while the store is
// kept enciphered.
std::string PlayerHash::FileName() {
  EnsureLoaded();
  return S().fileName;
}

std::string PlayerHash::SecureFileName() {
  EnsureLoaded();
  return S().secureFileName;
}
