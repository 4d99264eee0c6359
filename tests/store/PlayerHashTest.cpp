// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <nettle/base64.h>

#include <bit>
#include <cstring>
#include <regex>

#include "content/ContentTestSupport.h"
#include "engine/Log.h"
#include "engine/SettingsStore.h"
#include "store/PlayerHash.h"

namespace {

// Every test runs on its own device, whose identifier starts with "abcd".
class PlayerHashTest : public contenttest::AppStateTest {
 protected:
  // The identifier must be in place before the base set-up runs. Its first four characters are the
  // second half of the cipher key, which the tests below expect to end in "abcd".
  void SetUp() override {
    WriteData("device-id", "abcd0123456789abcdef0123456789ab\n");
    AppStateTest::SetUp();
  }
  // The file as the store writes it, without the identifier it adds itself.
  static void ForgetGuid() { PlayerHash::DeleteKey(PlayerHash::PlayerGUID); }
};

// The backslash is not listed, yet the escaping treats it too, as the cases below show.
const std::array<std::string, 2> kSeps{";", ":"};

// An entry is key, value and type name joined by " : ". Separators and backslashes inside a key or
// value get a backslash in front, so they cannot be taken for the joints; a line feed stays as it
// is.
TEST_F(PlayerHashTest, WritesEntriesInTheExactFileFormat) {
  const struct {
    const char* key;
    std::function<void(const std::string&)> set;
    const char* entry;
  } cases[] = {
      {"p", [](const std::string& k) { PlayerHash::SetString(k, "x:y;z\\"); }, "p : x\\:y\\;z\\\\ : System.String"},
      {"k:1", [](const std::string& k) { PlayerHash::SetString(k, "a;b"); }, "k\\:1 : a\\;b : System.String"},
      {"n", [](const std::string& k) { PlayerHash::SetInt(k, 7); }, "n : 7 : System.Int32"},
      {"neg", [](const std::string& k) { PlayerHash::SetInt(k, -42); }, "neg : -42 : System.Int32"},
      {"big", [](const std::string& k) { PlayerHash::SetLong(k, -9000000000LL); }, "big : -9000000000 : System.Int64"},
      {"b", [](const std::string& k) { PlayerHash::SetBool(k, true); }, "b : True : System.Boolean"},
      {"c", [](const std::string& k) { PlayerHash::SetBool(k, false); }, "c : False : System.Boolean"},
      {"f", [](const std::string& k) { PlayerHash::SetFloat(k, 0.1f); }, "f : 0.1 : System.Single"},
      {"e", [](const std::string& k) { PlayerHash::SetString(k, ""); }, "e :  : System.String"},
      {"line", [](const std::string& k) { PlayerHash::SetString(k, "a\nb"); }, "line : a\nb : System.String"},
  };
  for (const auto& c : cases) {
    // Also drops the identifier, so the file holds the one entry under test.
    PlayerHash::DeleteAll();
    c.set(c.key);
    PlayerHash::Flush();
    EXPECT_EQ(ReadData("PlayerHash.txt"), c.entry);
  }
  // Two entries joined by " ; ", nothing before or after.
  PlayerHash::DeleteAll();
  PlayerHash::SetString("k:1", "a;b");
  PlayerHash::SetInt("n", 7);
  PlayerHash::Flush();
  EXPECT_EQ(ReadData("PlayerHash.txt"), "k\\:1 : a\\;b : System.String ; n : 7 : System.Int32");
}

// Backslashes are doubled before the separators get theirs. In the second case a backslash and a
// semicolon become three backslashes and a semicolon: two for the backslash, one for the
// semicolon. In the other order the backslash added for the semicolon would be doubled as well,
// and reading it back would not give the same text.
TEST(PlayerHashEscaping, EscapesAndDeEscapesInTheDocumentedOrder) {
  const struct {
    const char* plain;
    const char* escaped;
  } cases[] = {
      {"x:y;z\\", "x\\:y\\;z\\\\"}, {"\\;", "\\\\\\;"}, {"a\\", "a\\\\"},         {" ; : ", " \\; \\: "},
      {"\\\\:", "\\\\\\\\\\:"},     {"", ""},           {"\xc3\xa9", "\xc3\xa9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlayerHash::EscapeNonSeperators(c.plain, kSeps), c.escaped) << c.plain;
    EXPECT_EQ(PlayerHash::DeEscapeNonSeperators(c.escaped, kSeps), c.plain) << c.escaped;
  }
}

// Covers what a person may write differently from the store: another order, another case for a
// boolean, a line end at the end of the file. The first flush brings it into the store's own form.
TEST_F(PlayerHashTest, AHandMadeFileLoadsFlushesAndLoadsAgain) {
  WriteData("PlayerHash.txt",
            "sc\\:ene\\;1 : Scene Completed : System.String ; n : -5 : System.Int32 ; "
            "l : 123456789012 : System.Int64 ; f : 2.5 : System.Single ; b : tRuE : System.Boolean ; "
            "back\\\\slash : v\\\\ : System.String\r\n");
  Restart();
  EXPECT_EQ(PlayerHash::GetString("sc:ene;1"), "Scene Completed");
  EXPECT_EQ(PlayerHash::GetInt("n"), -5);
  EXPECT_EQ(PlayerHash::GetLong("l"), 123456789012LL);
  EXPECT_EQ(PlayerHash::GetFloat("f"), 2.5f);
  EXPECT_TRUE(PlayerHash::GetBool("b"));
  EXPECT_EQ(PlayerHash::GetString("back\\slash"), "v\\");
  EXPECT_FALSE(PlayerHash::WasPreferenceFileEncrypted());
  // The file has no identifier, so loading adds one. The pattern is that of a random (version 4)
  // UUID, with its fixed 4 and a variant digit of 8, 9, a or b.
  const auto guid = PlayerHash::GetString(PlayerHash::PlayerGUID);
  ASSERT_TRUE(guid.has_value());
  EXPECT_TRUE(
      std::regex_match(*guid, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
      << *guid;

  PlayerHash::Flush();
  // Entries come out in byte order of their keys, which puts the capitals of PLAYER_GUID first.
  // "tRuE" has become "True" and the line end is gone.
  EXPECT_EQ(ReadData("PlayerHash.txt"),
            "PLAYER_GUID : " + *guid +
                " : System.String ; "
                "b : True : System.Boolean ; back\\\\slash : v\\\\ : System.String ; f : 2.5 : System.Single ; "
                "l : 123456789012 : System.Int64 ; n : -5 : System.Int32 ; "
                "sc\\:ene\\;1 : Scene Completed : System.String");
  // Compares the complete table, so a type that changed on the way would show as well as a value.
  const auto before = PlayerHash::Table();
  Restart();
  EXPECT_EQ(PlayerHash::Table(), before);
  EXPECT_EQ(PlayerHash::GetString(PlayerHash::PlayerGUID), guid) << "the identifier is kept";
}

// One line end is taken off, be it a line feed, a carriage return or both together. With two, the
// rest sticks to the last type name, which is then unknown: z loses its value while the entry
// before it still reads.
TEST_F(PlayerHashTest, LineEndsAreTrimmedOnceAtTheEnd) {
  const struct {
    const char* ending;
    bool readable;
  } cases[] = {{"", true}, {"\n", true}, {"\r\n", true}, {"\r", true}, {"\n\n", false}, {"\r\n\r\n", false}};
  for (const auto& c : cases) {
    WriteData("PlayerHash.txt", std::string("a : 1 : System.Int32 ; z : v : System.String") + c.ending);
    Restart();
    EXPECT_EQ(PlayerHash::GetInt("a"), 1);
    EXPECT_EQ(PlayerHash::GetString("z").has_value(), c.readable) << "ending of " << std::strlen(c.ending);
    EXPECT_EQ(engine().log().Contains("Unsupported type: System.String"), !c.readable);
  }
}

// An entry with two parts is dropped, one with four is used by its first three, and empty pieces
// between separators do not disturb the entry that follows. Oddities in one entry leave its
// neighbours readable.
TEST_F(PlayerHashTest, OddPiecesOfTheFile) {
  WriteData("PlayerHash.txt",
            "short : 1 ; dup : 1 : System.Int32 ; extra : x : System.String : more ; "
            "dup : 2 : System.Int32 ; odd : 3 : System.Double ; bad : seven : System.Int32 ; "
            " ;  ; kept : yes : System.String");
  Restart();
  EXPECT_FALSE(PlayerHash::HasKey("short"));
  EXPECT_TRUE(engine().log().Contains("PlayerHash::Deserialize() parameterContent has 2 elements"));
  EXPECT_EQ(PlayerHash::GetInt("dup"), 2) << "the last duplicate wins";
  EXPECT_EQ(PlayerHash::GetString("extra"), "x");
  EXPECT_TRUE(engine().log().Contains("PlayerHash::Deserialize() parameterContent has 4 elements"));
  EXPECT_TRUE(engine().log().Contains("Unsupported type: System.Double"));
  // Entries without a value are in the table but read as absent; typed getters give their fallbacks.
  for (const char* key : {"odd", "bad"}) {
    // HasKey alone does not promise a value: it is true here although the getters find none.
    EXPECT_TRUE(PlayerHash::HasKey(key)) << key;
    EXPECT_FALSE(PlayerHash::GetString(key).has_value()) << key;
    EXPECT_EQ(PlayerHash::GetInt(key), 0) << key;
  }
  EXPECT_EQ(PlayerHash::GetString("kept"), "yes");
  // ...but they are not thrown away: a newer app version may read them.
  PlayerHash::Flush();
  const std::string written = ReadData("PlayerHash.txt");
  // The original text and type name are written back, not an empty value.
  EXPECT_NE(written.find("odd : 3 : System.Double"), std::string::npos) << written;
  // The default is stored as well as returned, which is why the next call gets 9 without giving
  // one.
  EXPECT_EQ(PlayerHash::GetInt("odd", 9), 9);
  EXPECT_EQ(PlayerHash::GetInt("odd"), 9) << "a default replaces the unreadable entry";
}

TEST_F(PlayerHashTest, GettersWithADefaultAddIt) {
  // The exact comparison further down needs a table without the identifier.
  ForgetGuid();
  PlayerHash::Flush();
  // Without a default a getter gives zero, false or no value and leaves the table alone; HasKey is
  // still false afterwards.
  EXPECT_EQ(PlayerHash::GetInt("none"), 0);
  EXPECT_FALSE(PlayerHash::GetString("none").has_value());
  EXPECT_FALSE(PlayerHash::GetBool("none"));
  EXPECT_FALSE(PlayerHash::HasKey("none"));
  EXPECT_EQ(PlayerHash::GetInt("missing", 5), 5);
  // Gives 5, not 6: the first call stored its default, so the second finds an entry.
  EXPECT_EQ(PlayerHash::GetInt("missing", 6), 5);
  PlayerHash::Flush();
  EXPECT_EQ(ReadData("PlayerHash.txt"), "missing : 5 : System.Int32");
  EXPECT_EQ(PlayerHash::GetString("s", "d"), "d");
  // 2 to the power of 40 does not fit into 32 bits, so a value cut to an int on the way would
  // show.
  EXPECT_EQ(PlayerHash::GetLong("l", 1LL << 40), 1LL << 40);
  EXPECT_EQ(PlayerHash::GetFloat("f", 0.5f), 0.5f);
  EXPECT_TRUE(PlayerHash::GetBool("b", true));
  EXPECT_EQ(PlayerHash::GetString("missing"), "5") << "any type reads as text";
  // No conversion between types: a caller error, logged.
  EXPECT_EQ(PlayerHash::GetInt("s"), 0);
  // Unlike an unreadable entry, a readable one of another type is not replaced by the default: the
  // caller gets 3 and the string stays "d".
  EXPECT_EQ(PlayerHash::GetInt("s", 3), 3);
  EXPECT_EQ(PlayerHash::GetString("s"), "d");
  EXPECT_TRUE(engine().log().Contains("PlayerHash: \"s\" holds a System.String, not a System.Int32"));
}

// The values strain the text form: fractions without an exact binary value, one below the smallest
// normal float (about 1.18e-38), the largest finite one, 2 to the power of 24 minus 1, and
// infinity.
TEST_F(PlayerHashTest, FloatsReadBackExactly) {
  const struct {
    const char* key;
    float value;
  } cases[] = {{"tenth", 0.1f},        {"third", 1.0f / 3.0f}, {"tiny", -1e-38f},
               {"max", 3.4028235e38f}, {"odd", 16777215.0f},   {"inf", std::numeric_limits<float>::infinity()}};
  for (const auto& c : cases) PlayerHash::SetFloat(c.key, c.value);
  PlayerHash::Flush();
  Restart();
  for (const auto& c : cases) {
    // Compares bit patterns, so a difference in the last binary digit or in the sign of zero
    // counts.
    EXPECT_EQ(std::bit_cast<uint32_t>(PlayerHash::GetFloat(c.key)), std::bit_cast<uint32_t>(c.value)) << c.key;
  }
}

TEST_F(PlayerHashTest, FlushWritesOnlyAfterAChangeAndKeepsWriting) {
  PlayerHash::ResetClassState();
  // Has an identifier already. Without one, loading would add it, and the table would count as
  // changed before the test begins.
  WriteData("PlayerHash.txt", "PLAYER_GUID : g : System.String");
  Restart();
  PlayerHash::Flush();
  EXPECT_FALSE(std::filesystem::exists(DataFile("PlayerHash.txt.tmp")));
  // With the file gone, its absence after the next flush proves that nothing was written.
  std::filesystem::remove(DataFile("PlayerHash.txt"));
  PlayerHash::Flush();
  EXPECT_FALSE(std::filesystem::exists(DataFile("PlayerHash.txt"))) << "nothing changed, nothing written";
  PlayerHash::SetInt("a", 1);
  PlayerHash::Flush();
  // After the first change a flush writes even if nothing changed since the previous one, so the
  // removed file comes back with both entries.
  std::filesystem::remove(DataFile("PlayerHash.txt"));
  PlayerHash::Flush();
  EXPECT_EQ(ReadData("PlayerHash.txt"), "PLAYER_GUID : g : System.String ; a : 1 : System.Int32");
}

// DeleteAll takes the identifier with it, and an empty table is written as an empty file. The next
// start makes a new identifier, the single entry counted below.
TEST_F(PlayerHashTest, DeleteAllLeavesAnEmptyFile) {
  PlayerHash::SetString("a", "b");
  PlayerHash::DeleteAll();
  PlayerHash::Flush();
  EXPECT_EQ(ReadData("PlayerHash.txt"), "");
  Restart();
  EXPECT_EQ(PlayerHash::Table().size(), 1u) << "only a new identifier";
  EXPECT_TRUE(PlayerHash::HasKey(PlayerHash::PlayerGUID));
  PlayerHash::SetInt("x", 1);
  PlayerHash::DeleteKey("x");
  EXPECT_FALSE(PlayerHash::HasKey("x"));
}

TEST_F(PlayerHashTest, AFailedFlushWarnsAndTriesAgainLater) {
  EXPECT_FALSE(PlayerHash::HasKey("a"));  // loaded before the folder gets in the way
  // A folder with something in it cannot be replaced by a file, so the write fails without any
  // change to permissions.
  std::filesystem::create_directories(DataFile("PlayerHash.txt") / "in-the-way");
  PlayerHash::SetInt("a", 1);
  PlayerHash::Flush();
  EXPECT_TRUE(engine().log().Contains("PlayerHash::Flush() opening file for writing failed: " +
                                      DataFile("PlayerHash.txt").string()));
  std::filesystem::remove_all(DataFile("PlayerHash.txt"));
  // No setter is called in between: the failed flush must have kept the entry and the need to
  // write it.
  PlayerHash::Flush();
  EXPECT_NE(ReadData("PlayerHash.txt").find("a : 1 : System.Int32"), std::string::npos);
}

TEST(DesCbc, MatchesThePublishedTestVector) {
  // The CBC example of the DES modes of operation standard.
  const uint8_t key[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
  const uint8_t iv[8] = {0x12, 0x34, 0x56, 0x78, 0x90, 0xab, 0xcd, 0xef};
  const std::string text = "Now is the time for all ";
  const std::vector<uint8_t> expected = {0xe5, 0xc7, 0xcd, 0xde, 0x87, 0x2b, 0xf2, 0x7c, 0x43, 0xe9, 0x34, 0x00,
                                         0x8c, 0x38, 0x9c, 0x0f, 0x68, 0x37, 0x88, 0x49, 0x9a, 0x7c, 0x05, 0xf6};
  const auto cipher = PlayerHash::DesCbcEncrypt(std::vector<uint8_t>(text.begin(), text.end()), key, iv);
  // Padding is added even when the text fills its blocks: 24 bytes are three blocks of 8, and a
  // fourth makes 32.
  ASSERT_EQ(cipher.size(), 32u) << "a whole block of padding after 24 bytes";
  // The published example has no padding, so just the first three blocks can be compared.
  EXPECT_EQ(std::vector<uint8_t>(cipher.begin(), cipher.begin() + 24), expected);
  const auto plain = PlayerHash::DesCbcDecrypt(cipher, key, iv);
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(std::string(plain->begin(), plain->end()), text);
  // Padding that does not check out is refused.
  auto broken = cipher;
  // Changing one bit of the last cipher byte garbles the whole last block when it is deciphered,
  // and that block holds the padding.
  broken.back() ^= 0x01;
  EXPECT_FALSE(PlayerHash::DesCbcDecrypt(broken, key, iv).has_value());
  // Three bytes are not a whole number of 8-byte blocks and are refused as well.
  EXPECT_FALSE(PlayerHash::DesCbcDecrypt({1, 2, 3}, key, iv).has_value());
}

// Ties the format to an independent implementation: a round trip through the store's own code
// would not notice an error made the same way in both directions.
TEST_F(PlayerHashTest, ReadsAFileEncipheredElsewhere) {
  // Made with: openssl enc -des-cbc -K <hex of "Bt#7abcd"> -iv <same> -base64 -A
  WriteData("AdvancedPlayerHash.txt", "qnrsGJgjd0dioNb2eIfWl1bR1M06Tbh7Hb77dqINSuGFOnqRnszZ1tu1oExnapsN");
  Restart();
  EXPECT_TRUE(PlayerHash::WasPreferenceFileEncrypted());
  EXPECT_EQ(PlayerHash::GetInt("n"), 7);
  // The semicolon shows that escapes are resolved after deciphering, just as in the plain file.
  EXPECT_EQ(PlayerHash::GetString("s"), "h;i");
  // DES takes 8 bytes: a key piece of 4 characters followed by the first 4 of the device
  // identifier.
  const auto key = PlayerHash::KeyBytes();
  EXPECT_EQ(std::string(key.begin(), key.end()), "Bt#7abcd");
}

TEST_F(PlayerHashTest, TheKeyPieceIsASetting) {
  engine().settings().SetString(PlayerHash::kKeyPieceSetting, "Zz9!");
  auto key = PlayerHash::KeyBytes();
  EXPECT_EQ(std::string(key.begin(), key.end()), "Zz9!abcd");
  // Has 8 characters where 4 are required. The default piece is used instead, so the key keeps its
  // length, and the log says why.
  engine().settings().SetString(PlayerHash::kKeyPieceSetting, "too long");
  key = PlayerHash::KeyBytes();
  EXPECT_EQ(std::string(key.begin(), key.end()), std::string(PlayerHash::kDefaultKeyPiece) + "abcd");
  EXPECT_TRUE(engine().log().Contains("the key piece must be 4 ASCII characters"));
}

// After the switch a flush leaves one store: the enciphered file appears and the plain one is
// removed, so the entries do not stay readable beside it.
TEST_F(PlayerHashTest, EncipheredRoundTripReplacesThePlainFile) {
  PlayerHash::SetString("k;1", "\xc3\xa9t\xc3\xa9 : \\");
  PlayerHash::SetInt("n", 3);
  PlayerHash::Flush();
  ASSERT_TRUE(std::filesystem::exists(DataFile("PlayerHash.txt")));
  PlayerHash::EnableEncryption(true);
  PlayerHash::Flush();
  EXPECT_FALSE(std::filesystem::exists(DataFile("PlayerHash.txt")));
  const std::string cipher = ReadData("AdvancedPlayerHash.txt");
  EXPECT_TRUE(std::regex_match(cipher, std::regex("[A-Za-z0-9+/]+={0,2}"))) << cipher;
  // Base64 text comes in groups of four characters, with the padding counted.
  EXPECT_EQ(cipher.size() % 4, 0u);
  const auto before = PlayerHash::Table();
  Restart();
  EXPECT_TRUE(PlayerHash::WasPreferenceFileEncrypted());
  EXPECT_EQ(PlayerHash::Table(), before);
  // Serialize() can be compared directly because the order of entries is fixed and the table has
  // not changed since loading.
  EXPECT_EQ(PlayerHash::Decrypt(cipher), PlayerHash::Serialize());
  // Empty text stays empty instead of becoming a block of padding.
  EXPECT_EQ(PlayerHash::Encrypt(""), "");
}

TEST_F(PlayerHashTest, WithBothFilesTheEncipheredOneWins) {
  PlayerHash::SetString("from", "cipher");
  PlayerHash::EnableEncryption(true);
  PlayerHash::Flush();
  // Written after the enciphered file, so the choice does not go to the newer one.
  WriteData("PlayerHash.txt", "from : plain : System.String");
  Restart();
  EXPECT_EQ(PlayerHash::GetString("from"), "cipher");
  EXPECT_TRUE(PlayerHash::WasPreferenceFileEncrypted());
  PlayerHash::SetInt("more", 1);
  PlayerHash::Flush();  // plain mode
  // The mode set by EnableEncryption did not outlast the restart, so this flush writes plain text.
  // The enciphered file has to go, or it would win again at the next start with old entries.
  EXPECT_FALSE(std::filesystem::exists(DataFile("AdvancedPlayerHash.txt")));
  const std::string plain = ReadData("PlayerHash.txt");
  EXPECT_NE(plain.find("from : cipher : System.String"), std::string::npos) << plain;
  EXPECT_NE(plain.find("more : 1 : System.Int32"), std::string::npos) << plain;
}

// A file that does not decipher is renamed to .corrupt unchanged, and loading goes on as if it had
// been absent: with the plain file if there is one, else with an empty store.
TEST_F(PlayerHashTest, AnUnreadableEncipheredFileIsKeptAside) {
  // Right form, wrong device: enciphered under another key.
  const uint8_t other[8] = {'W', 'r', 'o', 'n', 'g', 'K', 'e', 'y'};
  const std::string text = "n : 7 : System.Int32";
  const auto c = PlayerHash::DesCbcEncrypt(std::vector<uint8_t>(text.begin(), text.end()), other, other);
  // Sized exactly for the encoded text; base64_encode_raw adds no terminator.
  std::string wrongKey(BASE64_ENCODE_RAW_LENGTH(c.size()), '\0');
  base64_encode_raw(wrongKey.data(), c.size(), c.data());
  const struct {
    std::string cipher;
    const char* plain;  // a plain file beside it, or nullptr
  } cases[] = {
      {"this is not base64 !!!", nullptr},
      {"QUJD", nullptr},  // Base64, but not whole cipher blocks
      {wrongKey, nullptr},
      {"%%%", "n : 5 : System.Int32"},
      // Deciphering "" gave "", taken for an empty store: the plain file was skipped and overwritten.
      {"", "n : 5 : System.Int32"},
  };
  for (const auto& k : cases) {
    // Removes what the previous row left, both the flushed plain file and the copy set aside, so
    // each row is judged by its own files.
    std::filesystem::remove(DataFile("PlayerHash.txt"));
    std::filesystem::remove(DataFile("AdvancedPlayerHash.txt.corrupt"));
    WriteData("AdvancedPlayerHash.txt", k.cipher);
    if (k.plain) WriteData("PlayerHash.txt", k.plain);
    Restart();
    EXPECT_FALSE(PlayerHash::WasPreferenceFileEncrypted());
    EXPECT_FALSE(std::filesystem::exists(DataFile("AdvancedPlayerHash.txt")));
    EXPECT_EQ(ReadData("AdvancedPlayerHash.txt.corrupt"), k.cipher) << "nothing is lost";
    EXPECT_TRUE(engine().log().Contains("AdvancedPlayerHash.txt is not a store"));
    // 5 shows that the plain file was read after the enciphered one was refused; 0 is the getter's
    // answer for a missing entry.
    EXPECT_EQ(PlayerHash::GetInt("n"), k.plain ? 5 : 0) << k.cipher;
    PlayerHash::Flush();
    if (k.plain) {
      EXPECT_NE(ReadData("PlayerHash.txt").find("n : 5 : System.Int32"), std::string::npos);
    }
  }
}

TEST_F(PlayerHashTest, AFolderInPlaceOfTheEncipheredFileIsNoStore) {
  const std::string plain = "n : 5 : System.Int32 ; PLAYER_GUID : id-1 : System.String";
  WriteData("PlayerHash.txt", plain);
  // A folder can be neither read as a store nor replaced by a file, so it has to be moved out of
  // the way under the .corrupt name.
  std::filesystem::create_directory(DataFile("AdvancedPlayerHash.txt"));
  Restart();
  EXPECT_FALSE(PlayerHash::WasPreferenceFileEncrypted());
  EXPECT_EQ(PlayerHash::GetInt("n"), 5);
  // The identifier must be the one from the plain file; a store taken for empty would have made a
  // new one.
  EXPECT_EQ(PlayerHash::GetString(PlayerHash::PlayerGUID), "id-1");
  EXPECT_TRUE(std::filesystem::is_directory(DataFile("AdvancedPlayerHash.txt.corrupt")));
  EXPECT_TRUE(engine().log().Contains("AdvancedPlayerHash.txt is not a store (it is not a file)"));
  PlayerHash::SetInt("m", 1);
  PlayerHash::Flush();
  EXPECT_NE(ReadData("PlayerHash.txt").find("PLAYER_GUID : id-1"), std::string::npos);
}

// A damaged file was overwritten at the first flush with no copy kept.
TEST_F(PlayerHashTest, ADamagedFileIsKeptAsItWasAndItsReadableEntriesStay) {
  // Damage means a piece that does not split into three parts. The last row counts as damaged too,
  // although the first three of its four parts are used.
  const struct {
    std::string text;
    bool keepsN;
  } cases[] = {
      {"\x01\x02 binary garbage \xff", false},
      {"n : 5 : System.Int32 ; half an entry", true},
      {"a : b : System.String : extra ; n : 5 : System.Int32", true},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(DataFile("PlayerHash.txt.corrupt"));
    WriteData("PlayerHash.txt", c.text);
    Restart();
    EXPECT_EQ(PlayerHash::GetInt("n"), c.keepsN ? 5 : 0) << c.text;
    EXPECT_EQ(ReadData("PlayerHash.txt.corrupt"), c.text);
    EXPECT_TRUE(engine().log().Contains("PlayerHash.txt is damaged")) << c.text;
    PlayerHash::Flush();
    // The flush rewrites PlayerHash.txt from the entries that could be read; the copy must still
    // have the original bytes.
    EXPECT_EQ(ReadData("PlayerHash.txt.corrupt"), c.text);
  }
  // A sound file leaves no copy.
  std::filesystem::remove(DataFile("PlayerHash.txt.corrupt"));
  // An unknown type in an entry of three parts is not damage: the entry is carried along, so no
  // copy is needed.
  WriteData("PlayerHash.txt", "odd : 1 : System.Decimal ; n : 5 : System.Int32");
  Restart();
  EXPECT_EQ(PlayerHash::GetInt("n"), 5);
  EXPECT_FALSE(std::filesystem::exists(DataFile("PlayerHash.txt.corrupt")));
}

// Nine entries cut anywhere: every whole entry stays, the file as it was is
// kept, and what was kept is written whole at the next flush.
TEST_F(PlayerHashTest, ACutFileKeepsItsWholeEntries) {
  std::string full;
  for (int i = 1; i <= 9; ++i)
    full += (i > 1 ? " ; " : "") + ("Space_0" + std::to_string(i)) + " : Scene Completed : System.String";
  for (bool enciphered : {false, true}) {
    // An entry has 42 characters and a joint 3, so the full text has 9 * 42 + 8 * 3 = 402. The
    // first three cuts fall inside the ninth entry and leave eight whole. The half, 201, leaves
    // four, since the fifth would end at 222.
    for (size_t cut : {full.size() - 3, full.size() - 12, full.size() - 30, full.size() / 2}) {
      SCOPED_TRACE(std::to_string(cut) + (enciphered ? " enciphered" : " plain"));
      const std::string name = enciphered ? "AdvancedPlayerHash.txt" : "PlayerHash.txt";
      for (const auto& e : std::filesystem::directory_iterator(data_.path())) {
        // The identifier stays because it is part of the key; with another one the cut cipher text
        // would fail for a different reason.
        if (e.path().filename() != "device-id") std::filesystem::remove(e.path());
      }
      std::string text = full.substr(0, cut);
      if (enciphered) {
        PlayerHash::DeleteAll();
        text = PlayerHash::Encrypt(full);
        // Padding brings the 402 characters to 408 bytes, which are 544 in Base64. For a cut at
        // 201 that gives 544 * 201 / 402 = 272, already a multiple of 4. Those decode to 204
        // bytes, of which 200 are whole cipher blocks.
        text.resize(text.size() * cut / full.size() / 4 * 4);  // cut as far into the cipher text
      }
      WriteData(name, text);
      // Keeps the store enciphered after the restart, so the flush below writes in the same form
      // as the file that was cut.
      if (enciphered) WriteData("settings.json", "{\"PlayerHashEnciphered\": 1}");
      Restart();
      // Whole cipher blocks decipher; the entries whole in them are kept.
      const std::string plain = enciphered ? full.substr(0, text.size() / 4 * 3 / 8 * 8) : text;
      int whole = 0, kept = 0;
      for (int i = 1; i <= 9; ++i) {
        const std::string key = "Space_0" + std::to_string(i);
        whole += plain.find(key + " : Scene Completed : System.String") != std::string::npos;
        kept += PlayerHash::GetString(key) == "Scene Completed";
      }
      EXPECT_EQ(kept, whole);
      // Keeps the comparison above from passing with nothing kept and nothing expected; four is
      // what the cut in the middle leaves.
      EXPECT_GE(kept, 4);
      EXPECT_EQ(ReadData(name + ".corrupt"), text);
      EXPECT_TRUE(engine().log().Contains(name + " is damaged"));
      PlayerHash::Flush();
      // Loads what the flush wrote, to show that the rescued entries are in the file and not just
      // in memory.
      Restart();
      int again = 0;
      for (int i = 1; i <= 9; ++i) again += PlayerHash::GetString("Space_0" + std::to_string(i)) == "Scene Completed";
      EXPECT_EQ(again, kept);
    }
  }
}

// The device identifier is half the key: lost or changed, it lost every
// status. The key the store was written under is kept beside it.
TEST_F(PlayerHashTest, LosingTheDeviceIdentifierLosesNoProgress) {
  // Stored as a setting, so enciphering survives the restarts below, which a call of
  // EnableEncryption would not.
  WriteData("settings.json", "{\"PlayerHashEnciphered\": 1}");
  Restart();
  PlayerHash::SetString("Space_01", "Scene Completed");
  PlayerHash::Flush();
  ASSERT_TRUE(std::filesystem::exists(DataFile("AdvancedPlayerHash.txt.key")));
  // The empty row leaves no identifier file at all, the other puts in one that starts with "ffff".
  // Either way the current key no longer fits the store.
  for (const char* id : {"", "ffff0123456789abcdef0123456789ab\n"}) {
    std::filesystem::remove(DataFile("device-id"));
    if (*id) WriteData("device-id", id);
    Restart();
    EXPECT_EQ(PlayerHash::GetString("Space_01"), "Scene Completed") << id;
    EXPECT_TRUE(engine().log().Contains("read with the key kept beside it")) << id;
    // The kept key must be tried before the file is given up as unreadable.
    EXPECT_FALSE(std::filesystem::exists(DataFile("AdvancedPlayerHash.txt.corrupt")));
    PlayerHash::SetInt("n", 1);
    // Each round depends on this flush: it has to renew the kept key together with the store, or
    // the next change of identifier would find a key that no longer fits.
    PlayerHash::Flush();  // now under the new key
  }
  Restart();
  EXPECT_EQ(PlayerHash::GetString("Space_01"), "Scene Completed");
  // The identifier did not change this time, so the current key fits and the kept one is not
  // needed.
  EXPECT_FALSE(engine().log().Contains("read with the key kept beside it"));
}

// A change to plain text must not pass silently: the entries move over, the log tells it, and the
// kept key goes along with the file it opened.
TEST_F(PlayerHashTest, GoingFromEncipheredToPlainSaysSo) {
  PlayerHash::EnableEncryption(true);
  PlayerHash::SetString("Space_01", "Scene Completed");
  PlayerHash::Flush();
  Restart();  // the setting was never stored: plain from now on
  PlayerHash::SetInt("n", 1);
  PlayerHash::Flush();
  EXPECT_TRUE(engine().log().Contains("the store is written in plain text from now on"));
  EXPECT_FALSE(std::filesystem::exists(DataFile("AdvancedPlayerHash.txt.key")));
  EXPECT_NE(ReadData("PlayerHash.txt").find("Space_01 : Scene Completed"), std::string::npos);
}

// Unknown type names were written back unescaped and cut at a NUL byte: the
// next run read a junk key "; PLAYER_GUID" and lost the identifier.
TEST_F(PlayerHashTest, OddTypeNamesSurviveLoadFlushLoad) {
  // The first text splits into an empty key, an empty value and the type ";". The length of 11 in
  // the second is needed because the NUL would otherwise end the string after the X.
  const std::string cases[] = {
      " :  : ;",           std::string("k : v : X\0Y", 11), "k : v : a\\\\b\\: c",
      "k : v : X\n\n",  // the reader drops one line feed; "X\n" is left
      "k : v : X\r\n\r\n",
  };
  for (const std::string& odd : cases) {
    WriteData("PlayerHash.txt", "PLAYER_GUID : id-1 : System.String ; " + odd);
    Restart();
    const auto first = PlayerHash::Table();
    // The identifier and the odd entry: a type name read as a separator would give another count.
    ASSERT_EQ(first.size(), 2u) << odd;
    // Two rounds, because text that is escaped wrongly may survive one rewrite and change or grow
    // in the next.
    for (int run = 0; run < 2; ++run) {
      PlayerHash::SetString(PlayerHash::PlayerGUID, "id-1");  // marks the table changed
      PlayerHash::Flush();
      Restart();
      EXPECT_EQ(PlayerHash::Table(), first) << odd << " run " << run << ": " << ReadData("PlayerHash.txt");
    }
    EXPECT_EQ(PlayerHash::GetString(PlayerHash::PlayerGUID), "id-1");
  }
}

// The size is checked before the content. That is why n, a sound entry at the very start, is not
// read, while the file as a whole is moved aside.
TEST_F(PlayerHashTest, AnOversizedFileIsSetAsideUnreadAndLogLinesStayShort) {
  const std::string big =
      "n : 5 : System.Int32 ; x : " + std::string(PlayerHash::kMaxFileBytes, 'x') + " : System.String";
  WriteData("PlayerHash.txt", big);
  Restart();
  EXPECT_EQ(PlayerHash::GetInt("n"), 0);
  // The copy keeps its full length; setting it aside does not cut it to the limit.
  EXPECT_EQ(std::filesystem::file_size(DataFile("PlayerHash.txt.corrupt")), big.size());
  EXPECT_TRUE(engine().log().Contains("PlayerHash.txt is not a store (it has " + std::to_string(big.size()) +
                                      " bytes, more than 4194304)"));

  // Under the limit, a huge type name is quoted, not copied, into the log.
  WriteData("PlayerHash.txt", "n : 5 : " + std::string(1'000'000, 'T'));
  Restart();
  EXPECT_FALSE(PlayerHash::HasKey("x"));
  EXPECT_TRUE(engine().log().Contains("Unsupported type: TTT"));
  // The type name has a million characters, so a line that quoted it whole would go far beyond
  // this bound.
  for (const auto& line : engine().log().Lines()) EXPECT_LT(line.text.size(), 600u);
}

}  // namespace
