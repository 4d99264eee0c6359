// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/SupportLinks.h"

#include <cctype>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/SettingsStore.h"
#include "screens/KIPO_HomeScreen.h"
#include "store/PlayerHash.h"

namespace {

// The argument is unsigned because std::isalnum is undefined for negative values, which a plain
// char above 0x7f can have.
bool Unreserved(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

// A bare address: something@host, nothing that would start a query or a header.
bool PlainMailAddress(const std::string& a) {
  const auto at = a.find('@');
  // Refuses an empty part on either side: "@host" has the "@" at 0, and "name@" has nothing after
  // it.
  if (at == std::string::npos || at == 0 || at + 1 >= a.size()) return false;
  for (unsigned char c : a) {
    // SupportMailUrl inserts the address without encoding, so characters such as "?", "&" and "%"
    // must not get through here.
    if (!(std::isalnum(c) || c == '@' || c == '.' || c == '-' || c == '_' || c == '+')) return false;
  }
  return a.find('@', at + 1) == std::string::npos;
}

// The scheme must stand at the very start and in lower case.
bool WebAddressLooksSafe(const std::string& u) {
  if (u.rfind("https://", 0) != 0 && u.rfind("http://", 0) != 0) return false;
  for (unsigned char c : u) {
    // Refuses control characters, the space, and all bytes outside ASCII.
    if (c <= 0x20 || c >= 0x7f) return false;
  }
  return true;
}

}  // namespace

// Works byte by byte, so a character of several UTF-8 bytes becomes several groups. "&" is 0x26:
// the high half gives "2", the low half "6", and the result is "%26".
std::string SupportLinks::PercentEncode(const std::string& s) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size() * 3);
  for (unsigned char c : s) {
    if (Unreserved(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0f];
    }
  }
  return out;
}

// The caller must pass an address that is already checked, as SupportAddress returns it. Tag "App
// 1" and player "x" give "App%201___x" for both subject and body.
std::string SupportLinks::SupportMailUrl(const std::string& address, const std::string& titleTag,
                                         const std::string& playerId) {
  const std::string s = PercentEncode(titleTag + "___" + playerId);
  return "mailto:" + address + "?subject=" + s + "&body=" + s;
}

// A setting that fails the check is replaced in the returned value only; the store keeps it, so
// the warning comes again on each call.
std::string SupportLinks::SupportAddress() {
  auto& eng = engine::Engine::Get();
  std::string a = eng.settings().GetString(kSupportAddressKey, kDefaultSupportAddress);
  if (!PlainMailAddress(a)) {
    eng.log().Warning("SupportLinks: the support address setting is not a plain address; using the default");
    a = kDefaultSupportAddress;
  }
  return a;
}

std::string SupportLinks::WebAddress() {
  auto& eng = engine::Engine::Get();
  std::string u = eng.settings().GetString(kWebAddressKey, kDefaultWebAddress);
  if (!WebAddressLooksSafe(u)) {
    eng.log().Warning("SupportLinks: the web address setting is not an http(s) address; using the default");
    u = kDefaultWebAddress;
  }
  return u;
}

void SupportLinks::OpenSupportMail() {
  // Without a stored identifier the mail still opens, and its subject simply ends after the "___".
  const std::string id = PlayerHash::GetString(PlayerHash::PlayerGUID).value_or("");
  engine::Engine::Get().platform().OpenUrl(SupportMailUrl(SupportAddress(), KIPO_HomeScreen::sAppTitleVersion, id));
}

void SupportLinks::OpenMakerWebsite() { engine::Engine::Get().platform().OpenUrl(WebAddress()); }
