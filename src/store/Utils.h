#pragma once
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
                       const std::string& sSubject, const std::string& sBody,
                       const std::string& sFileToAttach);

  static constexpr long kMailTimeoutMs = 20000;
  static constexpr const char* kSenderDisplayName = "velmora_noreply";
};
