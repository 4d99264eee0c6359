// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/Utils.h"

#include <nettle/base64.h>

#include <array>
#include <atomic>
#include <ctime>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Smtp.h"
#include "store/MailSettings.h"

namespace {

// Sends one mail over SMTP and reports the outcome as true or false. SendMail calls Send, which
// checks the settings, addresses and attachment, builds the headers and hands the message to the
// engine. A failed check throws MailError, and SendMail turns it, like other standard exceptions,
// into a log line. The cancel flag is shared by all sends, whichever thread they run on.
struct MailError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Atomic because one thread raises it while another may be sending. Until it is lowered again
// every send fails, so Statistics::StopSend lowers it after joining its thread.
std::atomic<bool> g_cancelSends{false};

// An address goes into SMTP commands and headers, so it must not be able to
// add lines or angle brackets of its own.
void CheckAddress(const std::string& address, const char* what) {
  if (address.empty()) throw MailError(std::string("no ") + what + " address");
  for (unsigned char c : address) {
    // The first test covers control characters and the space. With unsigned char, bytes from 0x80
    // up pass instead of comparing as negative numbers.
    if (c < 0x21 || c == 0x7f || c == '<' || c == '>' || c == ',' || c == '"') {
      throw MailError(std::string("bad ") + what + " address");
    }
  }
  // MessageIdHeader relies on this: it cuts the sender at the '@', and substr would throw if there
  // were none.
  if (address.find('@') == std::string::npos) throw MailError(std::string("bad ") + what + " address");
}

std::string Base64(const std::string& data) {
  // Base64 makes 4 characters of every 3 bytes begun, so 5 bytes need 8. The raw encoder writes no
  // terminating zero, and the string has exactly the room needed.
  std::string out(BASE64_ENCODE_RAW_LENGTH(data.size()), '\0');
  base64_encode_raw(out.data(), data.size(), reinterpret_cast<const uint8_t*>(data.data()));
  return out;
}

// Plain ASCII subjects go as they are; anything else as one RFC 2047 word.
std::string SubjectHeader(const std::string& subject) {
  // Line breaks are refused before the choice of encoding, so a subject holding one fails rather
  // than being sent as Base64.
  for (unsigned char c : subject) {
    if (c == '\r' || c == '\n') throw MailError("subject holds a line break");
  }
  bool plain = true;
  for (unsigned char c : subject) plain = plain && c >= 0x20 && c < 0x7f;
  if (plain) return "Subject: " + subject;
  return "Subject: =?UTF-8?B?" + Base64(subject) + "?=";
}

// RFC 5322 date in UTC, independent of the process locale.
std::string DateHeader() {
  // Fixed English names, indexed by tm_wday and tm_mon; strftime would take them from the locale.
  static constexpr std::array<const char*, 7> kDays{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr std::array<const char*, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "Date: %s, %02d %s %04d %02d:%02d:%02d +0000", kDays[tm.tm_wday], tm.tm_mday,
                kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

std::string MessageIdHeader(const std::string& from) {
  std::random_device rd;
  static const char* hex = "0123456789abcdef";
  std::string id;
  // Each digit carries 4 random bits, so 32 of them make 128 and a repeated id is very unlikely.
  for (int i = 0; i < 32; ++i) id += hex[rd() % 16];
  return "Message-ID: <" + id + from.substr(from.find('@')) + ">";
}

void Send(const MailSettings& s, const std::string& from, const std::string& to, const std::string& subject,
          const std::string& body, const std::string& attachment) {
  if (!s.Complete()) throw MailError(s.WhyIncomplete());
  // Both checks must come before the headers are built, as the addresses are pasted into them
  // unescaped.
  CheckAddress(from, "sender");
  CheckAddress(to, "recipient");
  if (!attachment.empty()) {
    std::error_code ec;
    // With an error code passed in, a missing path gives false instead of a filesystem exception,
    // so the log gets this message.
    if (!std::filesystem::is_regular_file(attachment, ec)) throw MailError("no file to attach: " + attachment);
    const auto size = std::filesystem::file_size(attachment, ec);
    if (!ec && size > Utils::kMaxAttachmentBytes) {
      throw MailError("not attaching " + attachment + ": " + std::to_string(size) + " bytes, more than " +
                      std::to_string(Utils::kMaxAttachmentBytes));
    }
  }
  engine::SmtpServer server{s.host, s.port, s.password, s.caFile};
  engine::SmtpMessage message;
  message.from = from;
  message.to = to;
  message.headers = {DateHeader(), std::string("From: \"") + Utils::kSenderDisplayName + "\" <" + from + ">",
                     "To: <" + to + ">", SubjectHeader(subject), MessageIdHeader(from)};
  message.body = body;
  message.attachment = attachment;
  // Catches a cancel raised before the connection is opened; from here on SendSmtp has the flag's
  // address.
  if (g_cancelSends) throw MailError("cancelled");
  engine::SendSmtp(server, message, Utils::kMailTimeoutMs, &g_cancelSends);
}

// Server replies could in principle echo what was typed; the password stays out of the log.
std::string WithoutPassword(std::string text, const std::string& password) {
  // An empty search text matches at every position, so the loop below would insert stars without
  // end.
  if (password.empty()) return text;
  for (size_t at = text.find(password); at != std::string::npos; at = text.find(password, at)) {
    text.replace(at, password.size(), "***");
  }
  return text;
}

}  // namespace

void Utils::CancelSends(bool cancel) { g_cancelSends = cancel; }

bool Utils::SendMail(const std::string& sFrom, const std::string& sTo, const std::string& sSubject,
                     const std::string& sBody, const std::string& sFileToAttach) {
  // Loads the settings afresh on each call. The background send uses the other overload with a
  // copy loaded beforehand.
  return SendMail(MailSettings::Load(), sFrom, sTo, sSubject, sBody, sFileToAttach);
}

bool Utils::SendMail(const MailSettings& settings, const std::string& sFrom, const std::string& sTo,
                     const std::string& sSubject, const std::string& sBody, const std::string& sFileToAttach) {
  // Statistics calls this on its own thread, where an exception that got out would end the whole
  // process.
  try {
    Send(settings, sFrom, sTo, sSubject, sBody, sFileToAttach);
    engine::Engine::Get().log().Info("mail: \"" + sSubject + "\" sent to " + sTo);
    return true;
  } catch (const std::exception& e) {
    engine::Engine::Get().log().Error("Exception caught in SendMail() " + WithoutPassword(e.what(), settings.password));
    return false;
  }
}
