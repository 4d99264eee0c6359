// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

// Where a parent reaches the maker: the support mail and the maker's web page.
// Both addresses are settings (platform settings store) with these defaults.
struct SupportLinks {
  static constexpr const char* kSupportAddressKey = "SupportMailAddress";
  static constexpr const char* kWebAddressKey = "MakerWebAddress";
  static inline const std::string kDefaultSupportAddress = "support@bimsy-toddlers.app";
  static inline const std::string kDefaultWebAddress = "https://bimsy-toddlers.app/";

  // Percent-encodes everything but unreserved characters (RFC 3986), so a
  // value cannot add fields or headers to a link.
  static std::string PercentEncode(const std::string& s);

  // "mailto:" address "?subject=" S "&body=" S, with S = title tag + "___" +
  // the player identifier, S percent-encoded.
  static std::string SupportMailUrl(const std::string& address, const std::string& titleTag,
                                    const std::string& playerId);

  static std::string SupportAddress();
  static std::string WebAddress();

  // Open them through the platform; the player identifier comes from the
  // app's preference store.
  static void OpenSupportMail();
  static void OpenMakerWebsite();
};
