// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Smtp.h"

#include <stdexcept>

#ifndef __EMSCRIPTEN__
// Called through pointers: libcurl and the TLS and directory libraries it
// brings are loaded only when a mail goes out, not at every start.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>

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

// The libcurl functions used here, from the library loaded on first use.
struct CurlApi {
  CURLcode (*global_init)(long);
  CURL* (*easy_init)();
  // Variadic, so the compiler converts nothing for the callee: numeric options must be passed as
  // long, hence 1L and the casts to long at the calls.
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_perform)(CURL*);
  void (*easy_cleanup)(CURL*);
  const char* (*easy_strerror)(CURLcode);
  curl_slist* (*slist_append)(curl_slist*, const char*);
  void (*slist_free_all)(curl_slist*);
  curl_mime* (*mime_init)(CURL*);
  void (*mime_free)(curl_mime*);
  curl_mimepart* (*mime_addpart)(curl_mime*);
  CURLcode (*mime_data)(curl_mimepart*, const char*, size_t);
  CURLcode (*mime_type)(curl_mimepart*, const char*);
  CURLcode (*mime_encoder)(curl_mimepart*, const char*);
  CURLcode (*mime_filedata)(curl_mimepart*, const char*);
  CURLcode (*mime_filename)(curl_mimepart*, const char*);
  CURLU* (*url)();
  void (*url_cleanup)(CURLU*);
  CURLUcode (*url_set)(CURLU*, CURLUPart, const char*, unsigned int);
  CURLUcode (*url_get)(const CURLU*, CURLUPart, char**, unsigned int);
  // Releases strings libcurl allocated, such as the one url_get hands out; the C library's free
  // need not match its allocator.
  void (*free)(void*);
};

// F is deduced from the field, so the cast gives dlsym's void pointer exactly the type declared in
// CurlApi. A name not found is added to missing instead of throwing, so one error can list them
// all, separated by commas.
template <class F>
void Bind(void* lib, const char* name, F& fn, std::string& missing) {
  fn = reinterpret_cast<F>(dlsym(lib, name));
  if (!fn) missing += std::string(missing.empty() ? "" : ", ") + name;
}

// Loaded and initialised once; throws with the reason when libcurl cannot be.
const CurlApi& Curl() {
  // Shared by all callers and written only inside call_once. The lambda returns normally on
  // failure too, which uses up the flag: a failed load is not tried again, and later calls throw
  // the same stored text.
  static CurlApi api{};
  static std::string error;
  static std::once_flag once;
  std::call_once(once, [] {
    // RTLD_NOW resolves the library's symbols here, so a broken dependency shows as a load error
    // and not in the middle of a send. The handle is not closed, because the pointers in api lead
    // into the library for the rest of the run.
    void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
      const char* why = dlerror();
      error = std::string("cannot load libcurl (") + (why ? why : "?") + ")";
      return;
    }
    std::string missing;
    Bind(lib, "curl_global_init", api.global_init, missing);
    Bind(lib, "curl_easy_init", api.easy_init, missing);
    Bind(lib, "curl_easy_setopt", api.easy_setopt, missing);
    Bind(lib, "curl_easy_perform", api.easy_perform, missing);
    Bind(lib, "curl_easy_cleanup", api.easy_cleanup, missing);
    Bind(lib, "curl_easy_strerror", api.easy_strerror, missing);
    Bind(lib, "curl_slist_append", api.slist_append, missing);
    Bind(lib, "curl_slist_free_all", api.slist_free_all, missing);
    Bind(lib, "curl_mime_init", api.mime_init, missing);
    Bind(lib, "curl_mime_free", api.mime_free, missing);
    Bind(lib, "curl_mime_addpart", api.mime_addpart, missing);
    Bind(lib, "curl_mime_data", api.mime_data, missing);
    Bind(lib, "curl_mime_type", api.mime_type, missing);
    Bind(lib, "curl_mime_encoder", api.mime_encoder, missing);
    Bind(lib, "curl_mime_filedata", api.mime_filedata, missing);
    Bind(lib, "curl_mime_filename", api.mime_filename, missing);
    Bind(lib, "curl_url", api.url, missing);
    Bind(lib, "curl_url_cleanup", api.url_cleanup, missing);
    Bind(lib, "curl_url_set", api.url_set, missing);
    Bind(lib, "curl_url_get", api.url_get, missing);
    Bind(lib, "curl_free", api.free, missing);
    // global_init is reached only with every name bound, so no null pointer is called.
    if (!missing.empty()) {
      error = "libcurl lacks " + missing;
    } else if (api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      error = "curl_global_init failed";
    }
  });
  if (!error.empty()) throw std::runtime_error(error);
  return api;
}

// The overload is picked by pointer type. Where CURL is a typedef for void, a handle type without
// its own overload would convert to void* and go to easy_cleanup, so a new type needs its own line
// here.
struct CurlDeleter {
  void operator()(CURL* c) const { Curl().easy_cleanup(c); }
  void operator()(curl_slist* l) const { Curl().slist_free_all(l); }
  void operator()(curl_mime* m) const { Curl().mime_free(m); }
  void operator()(CURLU* u) const { Curl().url_cleanup(u); }
};
template <class T>
using CurlPtr = std::unique_ptr<T, CurlDeleter>;

// The label names the setting that was refused, giving texts such as "CA file: " followed by
// libcurl's general message for the code.
void Check(CURLcode code, const char* what) {
  if (code != CURLE_OK) throw std::runtime_error(std::string(what) + ": " + Curl().easy_strerror(code));
}

// Adds a copy of the line to the list, which may start out null. When slist_append fails it
// returns null and leaves the old list whole, still owned by the caller's pointer.
void Append(CurlPtr<curl_slist>& list, const std::string& line) {
  curl_slist* next = Curl().slist_append(list.get(), line.c_str());
  if (!next) throw std::runtime_error("out of memory");
  // On a list that already has entries slist_append returns the same head. Without the release,
  // reset would free the very list it has just been given.
  list.release();
  list.reset(next);
}

// Puts the URL together through libcurl's URL functions rather than by joining strings, so the
// host is parsed as a host and a malformed one is reported by name.
std::string SmtpUrl(const SmtpServer& s) {
  CurlPtr<CURLU> url(Curl().url());
  if (!url) throw std::runtime_error("out of memory");
  if (Curl().url_set(url.get(), CURLUPART_SCHEME, "smtp", 0) != CURLUE_OK ||
      Curl().url_set(url.get(), CURLUPART_HOST, s.host.c_str(), 0) != CURLUE_OK ||
      Curl().url_set(url.get(), CURLUPART_PORT, std::to_string(s.port).c_str(), 0) != CURLUE_OK) {
    throw std::runtime_error("bad mail host \"" + s.host + "\"");
  }
  char* text = nullptr;
  if (Curl().url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK) {
    throw std::runtime_error("bad mail host \"" + s.host + "\"");
  }
  // Copied before the free, since the text belongs to libcurl.
  std::string result = text;
  Curl().free(text);
  return result;
}

// libcurl calls this repeatedly during the transfer; a result other than 0 makes easy_perform stop
// with an error. A null cancel means the send cannot be stopped early.
int CancelCheck(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return cancel && *static_cast<const std::atomic<bool>*>(cancel) ? 1 : 0;
}

}  // namespace

bool SmtpAvailable() { return true; }

void SendSmtp(const SmtpServer& server, const SmtpMessage& message, long timeoutMs, const std::atomic<bool>* cancel) {
  Curl();  // loads libcurl, or says why it cannot

  CurlPtr<CURL> curl(Curl().easy_init());
  if (!curl) throw std::runtime_error("curl_easy_init failed");
  CURL* c = curl.get();
  // Zeroed, so that a first byte other than 0 after the transfer tells that libcurl wrote a
  // detail.
  char errbuf[CURL_ERROR_SIZE] = {};
  Check(Curl().easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf), "error buffer");
  // Keeps libcurl from using signals for its time-outs, which would disturb the other threads of
  // the process.
  Check(Curl().easy_setopt(c, CURLOPT_NOSIGNAL, 1L), "no signals");
  // libcurl copies string options, so the temporary URL may go at the end of this statement.
  Check(Curl().easy_setopt(c, CURLOPT_URL, SmtpUrl(server).c_str()), "URL");
  Check(Curl().easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp"), "protocols");
  // STARTTLS or nothing: the password and the data never go out in clear.
  Check(Curl().easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL)), "TLS");
  Check(Curl().easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L), "peer check");
  // The value 2 demands that the certificate's name match the host; the peer check alone accepts a
  // valid certificate of another host.
  Check(Curl().easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L), "host check");
  if (!server.caFile.empty()) Check(Curl().easy_setopt(c, CURLOPT_CAINFO, server.caFile.c_str()), "CA file");
  Check(Curl().easy_setopt(c, CURLOPT_USERNAME, message.from.c_str()), "user");
  Check(Curl().easy_setopt(c, CURLOPT_PASSWORD, server.password.c_str()), "password");
  // Limits the whole send, connecting included. With 0 libcurl sets no overall limit, while
  // connecting falls back to its own default.
  Check(Curl().easy_setopt(c, CURLOPT_TIMEOUT_MS, timeoutMs), "time-out");
  Check(Curl().easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs), "connect time-out");
  Check(Curl().easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &CancelCheck), "cancel check");
  // The option takes a plain void pointer, hence the cast; CancelCheck only reads the flag.
  Check(Curl().easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancel)), "cancel check");
  // Progress calls are off by default, and CancelCheck would not run without this.
  Check(Curl().easy_setopt(c, CURLOPT_NOPROGRESS, 0L), "cancel check");

  // The envelope sender, separate from what the reader sees: the From and To lines have to be
  // among message.headers, as nothing here derives them.
  const std::string mailFrom = "<" + message.from + ">";
  Check(Curl().easy_setopt(c, CURLOPT_MAIL_FROM, mailFrom.c_str()), "sender");
  CurlPtr<curl_slist> rcpt;
  Append(rcpt, "<" + message.to + ">");
  Check(Curl().easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get()), "recipient");

  CurlPtr<curl_slist> headers;
  for (const auto& line : message.headers) Append(headers, line);
  Check(Curl().easy_setopt(c, CURLOPT_HTTPHEADER, headers.get()), "headers");

  CurlPtr<curl_mime> mime(Curl().mime_init(c));
  if (!mime) throw std::runtime_error("out of memory");
  // Parts belong to the MIME tree and are freed with it, so they get no owner of their own.
  curl_mimepart* text = Curl().mime_addpart(mime.get());
  if (!text) throw std::runtime_error("out of memory");
  Check(Curl().mime_data(text, message.body.data(), message.body.size()), "body");
  Check(Curl().mime_type(text, "text/plain; charset=utf-8"), "body type");
  Check(Curl().mime_encoder(text, "quoted-printable"), "body encoding");
  if (!message.attachment.empty()) {
    curl_mimepart* file = Curl().mime_addpart(mime.get());
    if (!file) throw std::runtime_error("out of memory");
    // Only the path is handed over; the content is read during easy_perform, so the file must stay
    // in place until then.
    Check(Curl().mime_filedata(file, message.attachment.c_str()), "attachment");
    const std::string name = std::filesystem::path(message.attachment).filename().string();
    Check(Curl().mime_filename(file, name.c_str()), "attachment name");
    Check(Curl().mime_type(file, "application/octet-stream"), "attachment type");
    Check(Curl().mime_encoder(file, "base64"), "attachment encoding");
  }
  Check(Curl().easy_setopt(c, CURLOPT_MIMEPOST, mime.get()), "message");

  const CURLcode code = Curl().easy_perform(c);
  if (code != CURLE_OK) {
    std::string why = Curl().easy_strerror(code);
    if (errbuf[0]) why += std::string(": ") + errbuf;
    throw std::runtime_error(why);
  }
}

#endif

}  // namespace engine
