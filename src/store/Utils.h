// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <string>

struct MailSettings;

class Utils {
 public:
  // Sends one message over SMTP with STARTTLS (required) using the mail
  // settings; true when the server accepted it. Every failure, including
  // missing settings, is logged and gives false. Blocks up to 20 s.
  static bool SendMail(const std::string& sFrom, const std::string& sTo, const std::string& sSubject,
                       const std::string& sBody, const std::string& sFileToAttach);
  // The same with settings already read.
  static bool SendMail(const MailSettings& settings, const std::string& sFrom, const std::string& sTo,
                       const std::string& sSubject, const std::string& sBody, const std::string& sFileToAttach);

  // Makes sends under way (on any thread) give up within about a second and
  // return false; false lets later sends run again.
  static void CancelSends(bool cancel);

  static constexpr long kMailTimeoutMs = 20000;
  // Statistics are a few hundred KB at most; a larger file is not mailed whole.
  static constexpr uintmax_t kMaxAttachmentBytes = 4u << 20;
  static constexpr const char* kSenderDisplayName = "velmora_noreply";
};
