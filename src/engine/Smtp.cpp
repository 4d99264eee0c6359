// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Smtp.h"

#include <stdexcept>

#ifndef __EMSCRIPTEN__
#include <curl/curl.h>

#include <filesystem>
#include <memory>
#include <mutex>
#endif

namespace engine {

#ifdef __EMSCRIPTEN__

bool SmtpAvailable() { return false; }

void SendSmtp(const SmtpServer&, const SmtpMessage&, long, const std::atomic<bool>*) {
  throw std::runtime_error("mail is off in the browser");
}

#else

namespace {

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
  void operator()(curl_mime* m) const { curl_mime_free(m); }
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
template <class T>
using CurlPtr = std::unique_ptr<T, CurlDeleter>;

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw std::runtime_error("curl_global_init failed");
  });
}

void Check(CURLcode code, const char* what) {
  if (code != CURLE_OK) throw std::runtime_error(std::string(what) + ": " + curl_easy_strerror(code));
}

void Append(CurlPtr<curl_slist>& list, const std::string& line) {
  curl_slist* next = curl_slist_append(list.get(), line.c_str());
  if (!next) throw std::runtime_error("out of memory");
  list.release();
  list.reset(next);
}

std::string SmtpUrl(const SmtpServer& s) {
  CurlPtr<CURLU> url(curl_url());
  if (!url) throw std::runtime_error("out of memory");
  if (curl_url_set(url.get(), CURLUPART_SCHEME, "smtp", 0) != CURLUE_OK ||
      curl_url_set(url.get(), CURLUPART_HOST, s.host.c_str(), 0) != CURLUE_OK ||
      curl_url_set(url.get(), CURLUPART_PORT, std::to_string(s.port).c_str(), 0) != CURLUE_OK) {
    throw std::runtime_error("bad mail host \"" + s.host + "\"");
  }
  char* text = nullptr;
  if (curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK) {
    throw std::runtime_error("bad mail host \"" + s.host + "\"");
  }
  std::string result = text;
  curl_free(text);
  return result;
}

int CancelCheck(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return cancel && *static_cast<const std::atomic<bool>*>(cancel) ? 1 : 0;
}

}  // namespace

bool SmtpAvailable() { return true; }

void SendSmtp(const SmtpServer& server, const SmtpMessage& message, long timeoutMs, const std::atomic<bool>* cancel) {
  InitCurlOnce();

  CurlPtr<CURL> curl(curl_easy_init());
  if (!curl) throw std::runtime_error("curl_easy_init failed");
  CURL* c = curl.get();
  char errbuf[CURL_ERROR_SIZE] = {};
  Check(curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf), "error buffer");
  Check(curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L), "no signals");
  Check(curl_easy_setopt(c, CURLOPT_URL, SmtpUrl(server).c_str()), "URL");
  Check(curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp"), "protocols");
  // STARTTLS or nothing: the password and the data never go out in clear.
  Check(curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL)), "TLS");
  Check(curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L), "peer check");
  Check(curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L), "host check");
  if (!server.caFile.empty()) Check(curl_easy_setopt(c, CURLOPT_CAINFO, server.caFile.c_str()), "CA file");
  Check(curl_easy_setopt(c, CURLOPT_USERNAME, message.from.c_str()), "user");
  Check(curl_easy_setopt(c, CURLOPT_PASSWORD, server.password.c_str()), "password");
  Check(curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, timeoutMs), "time-out");
  Check(curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs), "connect time-out");
  Check(curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &CancelCheck), "cancel check");
  Check(curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancel)), "cancel check");
  Check(curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L), "cancel check");

  const std::string mailFrom = "<" + message.from + ">";
  Check(curl_easy_setopt(c, CURLOPT_MAIL_FROM, mailFrom.c_str()), "sender");
  CurlPtr<curl_slist> rcpt;
  Append(rcpt, "<" + message.to + ">");
  Check(curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get()), "recipient");

  CurlPtr<curl_slist> headers;
  for (const auto& line : message.headers) Append(headers, line);
  Check(curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get()), "headers");

  CurlPtr<curl_mime> mime(curl_mime_init(c));
  if (!mime) throw std::runtime_error("out of memory");
  curl_mimepart* text = curl_mime_addpart(mime.get());
  if (!text) throw std::runtime_error("out of memory");
  Check(curl_mime_data(text, message.body.data(), message.body.size()), "body");
  Check(curl_mime_type(text, "text/plain; charset=utf-8"), "body type");
  Check(curl_mime_encoder(text, "quoted-printable"), "body encoding");
  if (!message.attachment.empty()) {
    curl_mimepart* file = curl_mime_addpart(mime.get());
    if (!file) throw std::runtime_error("out of memory");
    Check(curl_mime_filedata(file, message.attachment.c_str()), "attachment");
    const std::string name = std::filesystem::path(message.attachment).filename().string();
    Check(curl_mime_filename(file, name.c_str()), "attachment name");
    Check(curl_mime_type(file, "application/octet-stream"), "attachment type");
    Check(curl_mime_encoder(file, "base64"), "attachment encoding");
  }
  Check(curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get()), "message");

  const CURLcode code = curl_easy_perform(c);
  if (code != CURLE_OK) {
    std::string why = curl_easy_strerror(code);
    if (errbuf[0]) why += std::string(": ") + errbuf;
    throw std::runtime_error(why);
  }
}

#endif

}  // namespace engine
