// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct IRScene;

// The app's own key-value preference file ("PlayerHash.txt" in the user data
// folder, or the DES-enciphered "AdvancedPlayerHash.txt" when that exists).
// Class-wide state, loaded the first time any member is used.
class PlayerHash {
 public:
  // An entry whose type could not be read is kept (and written back as it
  // came) but holds no value, so it reads as absent.
  struct Unreadable {
    std::string typeName;
    std::string text;
    bool operator==(const Unreadable&) const = default;
  };
  using Value = std::variant<std::string, int32_t, int64_t, float, bool, Unreadable>;

  static inline const std::string PARAMETERS_SEPERATOR = ";";
  static inline const std::string KEY_VALUE_SEPERATOR = ":";
  static inline const std::string PlayerName = "PLAYER_NAME";
  static inline const std::string PlayerEmail = "PLAYER_EMAIL";
  static inline const std::string PlayerGUID = "PLAYER_GUID";

  // The fixed half of the cipher key. A build or an installation may replace
  // it with the setting kKeyPieceSetting or the environment variable
  // BIMSY_PREFS_KEY_PIECE (4 ASCII characters); files are only readable
  // with the piece that wrote them.
  static constexpr const char* kDefaultKeyPiece = "Bt#7";
  static constexpr const char* kKeyPieceSetting = "PlayerHashKeyPiece";
  // An installation that wants the store enciphered sets this setting to 1.
  static constexpr const char* kEncipherSetting = "PlayerHashEnciphered";
  // A store file larger than this is no store of ours: it is set aside unread.
  static constexpr uintmax_t kMaxFileBytes = 4u << 20;

  static bool HasKey(const std::string& key);
  static void SetString(const std::string& key, const std::string& value);
  static void SetInt(const std::string& key, int32_t value);
  static void SetLong(const std::string& key, int64_t value);
  static void SetFloat(const std::string& key, float value);
  static void SetBool(const std::string& key, bool value);
  static std::optional<std::string> GetString(const std::string& key);
  static int32_t GetInt(const std::string& key);
  static int64_t GetLong(const std::string& key);
  static float GetFloat(const std::string& key);
  static bool GetBool(const std::string& key);
  // With a default: a missing key gets the default stored (and marked changed).
  static std::string GetString(const std::string& key, const std::string& defaultValue);
  static int32_t GetInt(const std::string& key, int32_t defaultValue);
  static int64_t GetLong(const std::string& key, int64_t defaultValue);
  static float GetFloat(const std::string& key, float defaultValue);
  static bool GetBool(const std::string& key, bool defaultValue);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();
  // Writes the file (crash-safely) once anything has changed since loading.
  static void Flush();
  // The same on the background writer (FileWriter.h), for the frames of
  // play; a failed write is logged there, and the next flush writes it all.
  static void FlushInBackground();
  static void EnableEncryption(bool enabled);
  static bool WasPreferenceFileEncrypted();

  // Scene statuses, keyed by the scene's Name ("" when none is stored).
  static std::string GetSceneStatusInfo(const IRScene& irScene);
  static void SetSceneStatusInfo(const IRScene& irScene, const std::string& status);

  // Forgets everything loaded; the next use reads the files of the current
  // engine's data folder again (tests, a new engine).
  static void ResetClassState();

  // The building blocks, public so the file format can be checked directly.
  static std::string Serialize();
  static void Deserialize(const std::string& text);
  static std::string EscapeNonSeperators(const std::string& text, const std::array<std::string, 2>& separators);
  static std::string DeEscapeNonSeperators(const std::string& text, const std::array<std::string, 2>& separators);
  static std::string Encrypt(const std::string& text);
  // nullopt when the text is not Base64 of a DES-CBC/PKCS#7 cipher text of
  // UTF-8 under this store's key.
  static std::optional<std::string> Decrypt(const std::string& text);
  // The same under the given key bytes, without loading the store (reading a
  // file as it lies, e.g. --dump-data).
  static std::optional<std::string> DecryptWith(const std::string& text, const std::array<uint8_t, 8>& key);
  static std::optional<Value> GetTypeValue(const std::string& typeName, const std::string& value);
  // DES-CBC with PKCS#7 padding (the store uses its 8 key bytes as the IV too).
  static std::vector<uint8_t> DesCbcEncrypt(const std::vector<uint8_t>& plain, const uint8_t key[8],
                                            const uint8_t iv[8]);
  static std::optional<std::vector<uint8_t>> DesCbcDecrypt(const std::vector<uint8_t>& cipher, const uint8_t key[8],
                                                           const uint8_t iv[8]);
  // The 8 key bytes: the key piece followed by the first 4 characters of the device identifier.
  static std::array<uint8_t, 8> KeyBytes();
  // The key an enciphered store was last written under, kept beside it
  // (NAME.key), so that a lost or changed device identifier loses nothing.
  static std::optional<std::array<uint8_t, 8>> KeptKey(const std::string& secureFile);

  static const std::map<std::string, Value>& Table();
  static std::string FileName();
  static std::string SecureFileName();
  static constexpr const char* kSecureFileName = "AdvancedPlayerHash.txt";

 private:
  static void EnsureLoaded();
  static void FlushWith(bool background);
  static void Put(const std::string& key, Value value);
  template <typename T>
  static const T* Find(const std::string& key, const char* wanted);
};
