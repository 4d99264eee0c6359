#include "store/Utils.h"

#include <curl/curl.h>
#include <nettle/base64.h>

#include <array>
#include <atomic>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "store/MailSettings.h"

namespace {

struct MailError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
  void operator()(curl_mime* m) const { curl_mime_free(m); }
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
template <class T>
using CurlPtr = std::unique_ptr<T, CurlDeleter>;

std::atomic<bool> g_cancelSends{false};

int CancelCheck(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) { return g_cancelSends ? 1 : 0; }

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw MailError("curl_global_init failed");
  });
}

// An address goes into SMTP commands and headers, so it must not be able to
// add lines or angle brackets of its own.
void CheckAddress(const std::string& address, const char* what) {
  if (address.empty()) throw MailError(std::string("no ") + what + " address");
  for (unsigned char c : address) {
    if (c < 0x21 || c == 0x7f || c == '<' || c == '>' || c == ',' || c == '"') {
      throw MailError(std::string("bad ") + what + " address");
    }
  }
  if (address.find('@') == std::string::npos) throw MailError(std::string("bad ") + what + " address");
}

std::string Base64(const std::string& data) {
  std::string out(BASE64_ENCODE_RAW_LENGTH(data.size()), '\0');
  base64_encode_raw(out.data(), data.size(), reinterpret_cast<const uint8_t*>(data.data()));
  return out;
}

// Plain ASCII subjects go as they are; anything else as one RFC 2047 word.
std::string SubjectHeader(const std::string& subject) {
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
  for (int i = 0; i < 32; ++i) id += hex[rd() % 16];
  return "Message-ID: <" + id + from.substr(from.find('@')) + ">";
}

void Check(CURLcode code, const char* what) {
  if (code != CURLE_OK) throw MailError(std::string(what) + ": " + curl_easy_strerror(code));
}

void Append(CurlPtr<curl_slist>& list, const std::string& line) {
  curl_slist* next = curl_slist_append(list.get(), line.c_str());
  if (!next) throw MailError("out of memory");
  list.release();
  list.reset(next);
}

std::string SmtpUrl(const MailSettings& s) {
  CurlPtr<CURLU> url(curl_url());
  if (!url) throw MailError("out of memory");
  if (curl_url_set(url.get(), CURLUPART_SCHEME, "smtp", 0) != CURLUE_OK ||
      curl_url_set(url.get(), CURLUPART_HOST, s.host.c_str(), 0) != CURLUE_OK ||
      curl_url_set(url.get(), CURLUPART_PORT, std::to_string(s.port).c_str(), 0) != CURLUE_OK) {
    throw MailError("bad mail host \"" + s.host + "\"");
  }
  char* text = nullptr;
  if (curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK) {
    throw MailError("bad mail host \"" + s.host + "\"");
  }
  std::string result = text;
  curl_free(text);
  return result;
}

void Send(const MailSettings& s, const std::string& from, const std::string& to, const std::string& subject,
          const std::string& body, const std::string& attachment) {
  if (!s.Complete()) throw MailError(s.WhyIncomplete());
  CheckAddress(from, "sender");
  CheckAddress(to, "recipient");
  if (!attachment.empty()) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(attachment, ec)) throw MailError("no file to attach: " + attachment);
    const auto size = std::filesystem::file_size(attachment, ec);
    if (!ec && size > Utils::kMaxAttachmentBytes) {
      throw MailError("not attaching " + attachment + ": " + std::to_string(size) + " bytes, more than " +
                      std::to_string(Utils::kMaxAttachmentBytes));
    }
  }
  InitCurlOnce();

  CurlPtr<CURL> curl(curl_easy_init());
  if (!curl) throw MailError("curl_easy_init failed");
  CURL* c = curl.get();
  char errbuf[CURL_ERROR_SIZE] = {};
  Check(curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf), "error buffer");
  Check(curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L), "no signals");
  Check(curl_easy_setopt(c, CURLOPT_URL, SmtpUrl(s).c_str()), "URL");
  Check(curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp"), "protocols");
  // STARTTLS or nothing: the password and the data never go out in clear.
  Check(curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL)), "TLS");
  Check(curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L), "peer check");
  Check(curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L), "host check");
  if (!s.caFile.empty()) Check(curl_easy_setopt(c, CURLOPT_CAINFO, s.caFile.c_str()), "CA file");
  Check(curl_easy_setopt(c, CURLOPT_USERNAME, from.c_str()), "user");
  Check(curl_easy_setopt(c, CURLOPT_PASSWORD, s.password.c_str()), "password");
  Check(curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, Utils::kMailTimeoutMs), "time-out");
  Check(curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, Utils::kMailTimeoutMs), "connect time-out");
  Check(curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &CancelCheck), "cancel check");
  Check(curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L), "cancel check");
  if (g_cancelSends) throw MailError("cancelled");

  const std::string mailFrom = "<" + from + ">";
  Check(curl_easy_setopt(c, CURLOPT_MAIL_FROM, mailFrom.c_str()), "sender");
  CurlPtr<curl_slist> rcpt;
  Append(rcpt, "<" + to + ">");
  Check(curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get()), "recipient");

  CurlPtr<curl_slist> headers;
  Append(headers, DateHeader());
  Append(headers, std::string("From: \"") + Utils::kSenderDisplayName + "\" <" + from + ">");
  Append(headers, "To: <" + to + ">");
  Append(headers, SubjectHeader(subject));
  Append(headers, MessageIdHeader(from));
  Check(curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get()), "headers");

  CurlPtr<curl_mime> mime(curl_mime_init(c));
  if (!mime) throw MailError("out of memory");
  curl_mimepart* text = curl_mime_addpart(mime.get());
  if (!text) throw MailError("out of memory");
  Check(curl_mime_data(text, body.data(), body.size()), "body");
  Check(curl_mime_type(text, "text/plain; charset=utf-8"), "body type");
  Check(curl_mime_encoder(text, "quoted-printable"), "body encoding");
  if (!attachment.empty()) {
    curl_mimepart* file = curl_mime_addpart(mime.get());
    if (!file) throw MailError("out of memory");
    Check(curl_mime_filedata(file, attachment.c_str()), "attachment");
    const std::string name = std::filesystem::path(attachment).filename().string();
    Check(curl_mime_filename(file, name.c_str()), "attachment name");
    Check(curl_mime_type(file, "application/octet-stream"), "attachment type");
    Check(curl_mime_encoder(file, "base64"), "attachment encoding");
  }
  Check(curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get()), "message");

  const CURLcode code = curl_easy_perform(c);
  if (code != CURLE_OK) {
    std::string why = curl_easy_strerror(code);
    if (errbuf[0]) why += std::string(": ") + errbuf;
    throw MailError(why);
  }
}

// Server replies could in principle echo what was typed; the password stays out of the log.
std::string WithoutPassword(std::string text, const std::string& password) {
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
  return SendMail(MailSettings::Load(), sFrom, sTo, sSubject, sBody, sFileToAttach);
}

bool Utils::SendMail(const MailSettings& settings, const std::string& sFrom, const std::string& sTo,
                     const std::string& sSubject, const std::string& sBody, const std::string& sFileToAttach) {
  try {
    Send(settings, sFrom, sTo, sSubject, sBody, sFileToAttach);
    engine::Engine::Get().log().Info("mail: \"" + sSubject + "\" sent to " + sTo);
    return true;
  } catch (const std::exception& e) {
    engine::Engine::Get().log().Error("Exception caught in SendMail() " +
                                      WithoutPassword(e.what(), settings.password));
    return false;
  }
}
